// The one list type of the system: a doubly linked list of CListObjectBase elements that owns its
// nodes and, as constructed, its elements.
#pragma once

#include "WinHelpers.h"

#include <pthread.h>
#include <type_traits>
#include <utility>

class CListObjectBase
{
public:
    virtual ~CListObjectBase() {}
    // Non-zero when this is the element the key names; what the key points to is the element's choice.
    virtual int Matches(void* /*key*/) { return 0; }
    // Negative when this element sorts before other, 0 when equal, positive after.
    virtual int CompareSort(CListObjectBase* /*other*/) { return 0; }
};

// A list element that owns one object of a type that is not itself a list element (the driver's
// devices, feeds, hooks and hardware records). Destroying the element destroys the object.
template <class T>
class CListObject : public CListObjectBase
{
public:
    template <class... Args, class = std::enable_if_t<std::is_constructible_v<T, Args...>>>
    explicit CListObject(Args&&... arguments) : m_pObject(new T(std::forward<Args>(arguments)...))
    {
    }
    // Takes ownership of an object made elsewhere (a subclass, say).
    static CListObject* Adopt(T* object) { return new CListObject(object, AdoptTag()); }
    ~CListObject() override { delete m_pObject; }
    CListObject(const CListObject&) = delete;
    CListObject& operator=(const CListObject&) = delete;

    T* GetObject() const { return m_pObject; }
    T* operator->() const { return m_pObject; }
    int Matches(void* key) override { return key == m_pObject ? 1 : 0; }

private:
    struct AdoptTag
    {
    };
    CListObject(T* object, AdoptTag) : m_pObject(object) {}

    T* m_pObject;
};

template <class T>
struct CListNode
{
    explicit CListNode(T* element) : m_pElement(element ? element : MakeDefault()), m_pNext(nullptr), m_pPrev(nullptr) {}

    // A null element stands for a new default one, where the type has a default.
    static T* MakeDefault()
    {
        if constexpr (std::is_default_constructible_v<T>)
            return new T();
        else
            return nullptr;
    }

    T* m_pElement;
    CListNode* m_pNext;
    CListNode* m_pPrev;
};

template <class T>
class CQelList
{
public:
    typedef CListNode<T> Node;

    CQelList() : m_pHead(nullptr), m_pTail(nullptr), m_lCount(0), m_bOwnsElements(1) { InitializeCriticalSection(&m_Lock); }
    virtual ~CQelList()
    {
        Clear();
        DeleteCriticalSection(&m_Lock);
    }
    CQelList(const CQelList&) = delete;
    CQelList& operator=(const CQelList&) = delete;

    T* Add(T* element = nullptr, Node** position = nullptr)
    {
        Node* node = new Node(element);
        node->m_pPrev = m_pTail;
        if (m_pTail)
            m_pTail->m_pNext = node;
        else
            m_pHead = node;
        m_pTail = node;
        ++m_lCount;
        if (position)
            *position = node;
        return node->m_pElement;
    }

    T* AddHead(T* element = nullptr, Node** position = nullptr)
    {
        Node* node = new Node(element);
        node->m_pNext = m_pHead;
        if (m_pHead)
            m_pHead->m_pPrev = node;
        else
            m_pTail = node;
        m_pHead = node;
        ++m_lCount;
        if (position)
            *position = node;
        return node->m_pElement;
    }

    // Places the element before the first one that does not sort before it, so among equals the
    // newest comes first; the tail when every element sorts before it.
    Node* InsertSorted(T* element)
    {
        Node* node = new Node(element);
        Node* current = m_pHead;
        while (current && current->m_pElement->CompareSort(node->m_pElement) < 0)
            current = current->m_pNext;
        if (!current)
        {
            node->m_pPrev = m_pTail;
            if (m_pTail)
                m_pTail->m_pNext = node;
            else
                m_pHead = node;
            m_pTail = node;
        }
        else
        {
            node->m_pNext = current;
            node->m_pPrev = current->m_pPrev;
            if (current->m_pPrev)
                current->m_pPrev->m_pNext = node;
            else
                m_pHead = node;
            current->m_pPrev = node;
        }
        ++m_lCount;
        return node;
    }

    // Removes the node at position (and, while the list owns its elements, its element), moves the
    // position to the following node and answers that node's element.
    T* DeleteListNode(Node** position)
    {
        if (!position || !*position)
            return nullptr;
        Node* node = *position;
        Node* next = Unlink(node);
        if (m_bOwnsElements && node->m_pElement)
            delete node->m_pElement;
        delete node;
        *position = next;
        return next ? next->m_pElement : nullptr;
    }

    // Unlinks the node at position without destroying it (its caller keeps it), moves the position to
    // the following node and answers that node's element.
    T* RemoveListObject(Node** position)
    {
        if (!position || !*position)
            return nullptr;
        Node* next = Unlink(*position);
        *position = next;
        return next ? next->m_pElement : nullptr;
    }

    void Clear()
    {
        Node* position = m_pHead;
        while (position)
            DeleteListNode(&position);
    }

    T* GetFirst(Node** position = nullptr) const
    {
        if (position)
            *position = m_pHead;
        return m_pHead ? m_pHead->m_pElement : nullptr;
    }

    T* GetNext(Node** position) const
    {
        if (!position || !*position)
            return nullptr;
        *position = (*position)->m_pNext;
        return *position ? (*position)->m_pElement : nullptr;
    }

    T* Find(void* key) const
    {
        for (Node* node = m_pHead; node; node = node->m_pNext)
            if (node->m_pElement && node->m_pElement->Matches(key))
                return node->m_pElement;
        return nullptr;
    }

    Node* GetHeadNode() const { return m_pHead; }
    Node* GetTailNode() const { return m_pTail; }
    int32_t GetCount() const { return m_lCount; }
    pthread_mutex_t* GetLock() { return &m_Lock; }
    void Lock() { pthread_mutex_lock(&m_Lock); }
    void Unlock() { pthread_mutex_unlock(&m_Lock); }

protected:
    Node* Unlink(Node* node)
    {
        Node* next = node->m_pNext;
        if (node->m_pPrev)
            node->m_pPrev->m_pNext = next;
        else
            m_pHead = next;
        if (next)
            next->m_pPrev = node->m_pPrev;
        else
            m_pTail = node->m_pPrev;
        node->m_pNext = nullptr;
        node->m_pPrev = nullptr;
        --m_lCount;
        return next;
    }

    Node* m_pHead;
    Node* m_pTail;
    int32_t m_lCount;
    int32_t m_bOwnsElements;
    pthread_mutex_t m_Lock;
};
