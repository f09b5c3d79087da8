#include "QelHelp.h"

#include "LinuxEncoding.h"
#include "Localizer.h"
#include "QelCtrl.h"

#include <wx/settings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

const char* const pRTFHeader = "##RTFHeader";
const char* const pHelpLanguageTag = "##HelpLanguageID=";
const char* const pHelpTopicTag = "##HelpTopicID=";
const char* const pHelpEndOfLanguageTag = "##EndOfLanguageSection";
const char* const pRTFTagPar = "\\par";

uint32_t CQelHelp::s_dwInstanceCount = 0;
std::map<uint32_t, std::string> CQelHelp::s_mCurrentHelpStrings;

namespace
{
const uint16_t kAsianLanguages[] = {0x0404, 0x0411, 0x0412, 0x041E, 0x0804, 0x0C04};
const uint16_t kUSEnglish = 0x0409;
const wchar_t kNoBreakSpace = 0x00A0;

// Reads the next piece of a line: up to the line feed (kept) or kMaxPiece bytes. False at the end
// of the file with nothing read.
bool ReadPiece(FILE* file, std::string& piece)
{
    piece.clear();
    int c;
    while (piece.size() < CQelHelp::kMaxPiece && (c = std::fgetc(file)) != EOF)
    {
        piece.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    return !piece.empty();
}

// The C integer (decimal, 0x hexadecimal, leading-0 octal) that follows the marker in the piece.
long NumberAfter(const std::string& piece, size_t marker, const char* tag)
{
    return std::strtol(piece.c_str() + marker + std::strlen(tag), nullptr, 0);
}

const char* CodePageName(long codePage)
{
    switch (codePage)
    {
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    default: return nullptr;
    }
}

bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

CQelHelp::CQelHelp(const wchar_t* path) : m_dwInstance(s_dwInstanceCount++)
{
    FILE* file = OpenHelpFile(path);
    if (file)
        LoadHelpFile(file, CLocalizer::GetBestLanguageMatch());
    else
    {
        m_wLanguage = CLocalizer::GetBestLanguageMatch();
        ParseRtfHeader();
    }
}

CQelHelp::~CQelHelp() = default;

FILE* CQelHelp::OpenHelpFile(const wchar_t* path)
{
    if (!path || !*path)
        return nullptr;
    // The path as the file system names it: a character outside ASCII must not be cut to a byte
    // that could name another file.
    const std::string name = wxString(path).ToStdString(wxConvUTF8);
    return std::fopen(name.c_str(), "r");
}

int CQelHelp::IsAsianLanguage(uint16_t languageId)
{
    return std::find(std::begin(kAsianLanguages), std::end(kAsianLanguages), languageId) != std::end(kAsianLanguages)
               ? 1
               : 0;
}

int CQelHelp::RankLanguageSection(uint16_t section, uint16_t wanted)
{
    if (section == wanted)
        return 0;
    if ((section & 0x3FF) == (wanted & 0x3FF))
    {
        switch (section >> 10)
        {
        case 0: return 1;
        case 1: return 2;
        case 2: return 3;
        default: return 4;
        }
    }
    return section == kUSEnglish ? 5 : -1;
}

void CQelHelp::LoadHelpFile(FILE* file, uint16_t language)
{
    m_wLanguage = language;
    std::string header;
    const bool found = FindLanguageSection(file, language, header);
    m_sRtfHeader = header;
    ParseRtfHeader();
    if (found)
    {
        std::string piece;
        std::string gathered;
        while (ReadPiece(file, piece))
        {
            if (piece.find(pHelpEndOfLanguageTag) != std::string::npos)
                break;
            const size_t marker = piece.find(pHelpTopicTag);
            if (marker == std::string::npos)
            {
                gathered += piece;
                continue;
            }
            const int32_t topic = static_cast<int32_t>(NumberAfter(piece, marker, pHelpTopicTag));
            gathered.append(piece, 0, marker);
            m_mapTopics.emplace(topic, gathered);  // a number given twice keeps its first topic
            gathered.clear();
            const size_t backslash = piece.find('\\', marker + std::strlen(pHelpTopicTag));
            if (backslash == std::string::npos)
                continue;
            gathered.assign(piece, backslash, std::string::npos);
            const size_t par = std::strlen(pRTFTagPar);
            if (gathered.size() > par && gathered.compare(gathered.size() - 1 - par, par, pRTFTagPar) == 0)
                gathered.erase(gathered.size() - 1 - par, par);
        }
    }
    std::fclose(file);
}

bool CQelHelp::FindLanguageSection(FILE* file, uint16_t wanted, std::string& header)
{
    enum { eHeader, eLanguageLine, eTopics } state = eHeader;
    std::string collecting;
    int bestRank = -1;
    long bestPosition = -1;
    std::string piece;
    std::rewind(file);
    while (ReadPiece(file, piece))
    {
        if (piece.find(pHelpEndOfLanguageTag) != std::string::npos)
        {
            collecting.clear();
            state = eHeader;
            continue;
        }
        if (state == eHeader)
        {
            const size_t marker = piece.find(pRTFHeader);
            if (marker == std::string::npos)
                collecting += piece;
            else
            {
                collecting.append(piece, 0, marker);
                state = eLanguageLine;
            }
            continue;
        }
        if (state != eLanguageLine)
            continue;
        const size_t marker = piece.find(pHelpLanguageTag);
        if (marker == std::string::npos)
            continue;
        state = eTopics;
        const uint16_t section = static_cast<uint16_t>(NumberAfter(piece, marker, pHelpLanguageTag) & 0xFFFF);
        const int rank = RankLanguageSection(section, wanted);
        if (rank < 0 || (bestRank >= 0 && rank >= bestRank))
            continue;
        bestRank = rank;
        bestPosition = std::ftell(file);
        header = collecting;
        if (rank == 0)
            break;
    }
    if (bestRank < 0)
        return false;
    std::fseek(file, bestPosition, SEEK_SET);
    return true;
}

void CQelHelp::ParseRtfHeader()
{
    m_pEncoding.reset();
    m_aColourTable.clear();
    const std::string& header = m_sRtfHeader;
    const size_t size = header.size();
    static const char kCodePage[] = "\\ansicpg";
    static const char kColourTable[] = "\\colortbl";
    for (size_t at = header.find('\\'); at != std::string::npos && at < size; at = header.find('\\', at + 1))
    {
        if (header.compare(at, std::strlen(kCodePage), kCodePage) == 0)
        {
            const char* number = header.c_str() + at + std::strlen(kCodePage);
            char* end = nullptr;
            const long codePage = std::strtol(number, &end, 0);
            if (end == number)
                continue;
            m_pEncoding.reset();
            if (const char* name = CodePageName(codePage))
                m_pEncoding.reset(new CLinuxEncoding("WCHAR_T", name));
            continue;
        }
        if (header.compare(at, std::strlen(kColourTable), kColourTable) != 0)
            continue;
        long red = -1, green = -1, blue = -1;
        size_t p = at + std::strlen(kColourTable);
        while (p < size && header[p] != '}')
        {
            if (header[p] == ';')
            {
                if (red >= 0 && green >= 0 && blue >= 0)
                    m_aColourTable.emplace_back(red & 0xFF, green & 0xFF, blue & 0xFF);
                else
                    m_aColourTable.push_back(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
                red = green = blue = -1;
                ++p;
                continue;
            }
            if (header[p] != '\\')
            {
                ++p;
                continue;
            }
            size_t wordEnd = p + 1;
            while (wordEnd < size && IsLetter(header[wordEnd]))
                ++wordEnd;
            const std::string word = header.substr(p + 1, wordEnd - p - 1);
            long* target = word == "red" ? &red : word == "green" ? &green : word == "blue" ? &blue : nullptr;
            p = wordEnd;
            if (target)
            {
                size_t digitsEnd = p;
                while (digitsEnd < size && IsDigit(header[digitsEnd]))
                    ++digitsEnd;
                *target = std::strtol(header.substr(p, digitsEnd - p).c_str(), nullptr, 10);
                p = digitsEnd;
            }
        }
        at = p > at ? p - 1 : at;
    }
    // The control's style as it stands (before its window exists, an empty one) in 10 points.
    m_attrDefault = wxRichTextAttr(GetDefaultStyleEx());
    m_attrDefault.SetFont(wxFont(wxFontInfo(kFontPoints)));
}

void CQelHelp::AddHelpID(CQelCtrl* control)
{
    if (control)
        AddHelpID(control->m_dwHelpTopic);
}

void CQelHelp::AddHelpID(uint32_t helpId)
{
    if (helpId == 0 || std::find(m_lstHelpIDs.begin(), m_lstHelpIDs.end(), helpId) != m_lstHelpIDs.end())
        return;
    m_lstHelpIDs.push_back(helpId);
}

void CQelHelp::ShowHelpIDs()
{
    std::string& text = s_mCurrentHelpStrings[m_dwInstance];
    text.clear();
    for (uint32_t helpId : m_lstHelpIDs)
    {
        const auto topic = m_mapTopics.find(static_cast<int32_t>(helpId));
        if (topic == m_mapTopics.end())
        {
            text += m_mapTopics[0];
            continue;
        }
        text += topic->second;
        if (m_bDisplayHelpID)
            text += "(" + std::to_string(helpId) + ")";
    }
    ShowCurrentText();
    m_lstHelpIDs.clear();
}

void CQelHelp::ShowCurrentText()
{
    if (!GetHandle())
        return;
    RenderRtf(s_mCurrentHelpStrings[m_dwInstance]);
    LayoutContent();
}

// The caret stays at the end while a topic is rendered: moving it would take the style of the text
// there as the default style.
void CQelHelp::RenderRtf(const std::string& text)
{
    Clear();
    SetDefaultStyle(m_attrDefault);
    std::string pending;
    const size_t size = text.size();
    size_t i = 0;
    while (i < size)
    {
        if (text[i] != '\\')
        {
            pending.push_back(text[i++]);
            continue;
        }
        if (i + 1 < size && text[i + 1] == '\'')
        {
            // One byte in two hexadecimal digits; the escape spans four characters, or what is
            // left of the text.
            int value = 0;
            int digits = 0;
            for (size_t p = i + 2; digits < 2 && p < size && HexValue(text[p]) >= 0; ++p, ++digits)
                value = value * 16 + HexValue(text[p]);
            i = std::min(i + 4, size);
            if (digits == 0)
                continue;
            if (value == 0x99)
            {
                AppendHelpText(pending);
                pending.clear();
                const wxRichTextAttr previous = GetDefaultStyleEx();
                wxRichTextAttr superscript = previous;
                superscript.SetTextEffects(superscript.GetTextEffects() | wxTEXT_ATTR_EFFECT_SUPERSCRIPT);
                superscript.SetTextEffectFlags(superscript.GetTextEffectFlags() | wxTEXT_ATTR_EFFECT_SUPERSCRIPT);
                SetDefaultStyle(superscript);
                WriteText(wxT("TM"));
                SetDefaultStyle(previous);
            }
            else
                pending.push_back(static_cast<char>(value));
            continue;
        }
        size_t p = i + 1;
        while (p < size && IsLetter(text[p]))
            ++p;
        const std::string word = text.substr(i + 1, p - i - 1);
        bool hasParameter = false;
        long parameter = 0;
        if (p < size && (text[p] == '-' || IsDigit(text[p])))
        {
            const size_t start = p++;
            while (p < size && IsDigit(text[p]))
                ++p;
            hasParameter = true;
            parameter = std::strtol(text.substr(start, p - start).c_str(), nullptr, 10);
        }
        if (p < size && (text[p] == ' ' || text[p] == '\n'))
            ++p;
        else if (p < size && text[p] == '\r')
        {
            ++p;
            if (p < size && text[p] == '\n')
                ++p;
        }
        i = p;
        AppendHelpText(pending);
        pending.clear();
        ApplyControlWord(word, hasParameter, parameter, pending);
    }
    AppendHelpText(pending);
    if (IsAsianLanguage(m_wLanguage))
        BreakAsianLines();
}

void CQelHelp::ApplyControlWord(const std::string& word, bool hasParameter, long parameter, std::string& pending)
{
    wxRichTextAttr style = GetDefaultStyleEx();
    const bool off = hasParameter && parameter == 0;
    if (word == "b")
        style.SetFontWeight(off ? wxFONTWEIGHT_NORMAL : wxFONTWEIGHT_BOLD);
    else if (word == "i")
        style.SetFontStyle(off ? wxFONTSTYLE_NORMAL : wxFONTSTYLE_ITALIC);
    else if (word.compare(0, 2, "ul") == 0)
        style.SetFontUnderlined(!(off || word == "ulnone"));
    else if (word == "cf")
        style.SetTextColour(ColourAt(parameter));
    else if (word == "par")
        Newline();
    else if (word == "tab")
        pending.push_back('\t');
    else if (word == "lquote" || word == "rquote")
        pending.push_back('\'');
    else if (word == "ldblquote" || word == "rdblquote")
        pending.push_back('"');
    SetDefaultStyle(style);
}

wxColour CQelHelp::ColourAt(long index) const
{
    if (index >= 0 && static_cast<size_t>(index) < m_aColourTable.size())
        return m_aColourTable[static_cast<size_t>(index)];
    return wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
}

void CQelHelp::AppendHelpText(const std::string& bytes)
{
    if (bytes.empty())
        return;
    wxString text;
    if (m_pEncoding)
    {
        std::wstring wide;
        if (!m_pEncoding->Convert(bytes.data(), bytes.size(), wide))
            return;
        if (IsAsianLanguage(m_wLanguage))
            std::replace_if(wide.begin(), wide.end(), [](wchar_t c) { return c == L' ' || c == L'\t'; }, kNoBreakSpace);
        text = wxString(wide);
    }
    else
    {
        for (char byte : bytes)
            text.Append(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
    }
    WriteText(text);
}

void CQelHelp::BreakAsianLines()
{
    LayoutContent();
    SetInsertionPoint(0);
    // Every pass moves down a line or ends; the bound only guards against a layout that never
    // reports its last line.
    const long bound = 4 * (GetLastPosition() + 16);
    for (long pass = 0; pass < bound; ++pass)
    {
        MoveToLineStart();
        const long start = GetInsertionPoint();
        MoveToLineEnd();
        const long end = GetInsertionPoint();
        const wxString line = GetRange(start, end + 2);
        const size_t length = line.length();
        const bool skip = length <= 2 || line[length - 1] == '\n' || line[length - 1].GetValue() >= 128 ||
                          line[length - 2].GetValue() >= 128;
        if (!skip)
        {
            for (size_t k = length - 2; k >= 1; --k)
            {
                const wxUniChar c = line[k];
                if (c.GetValue() < 128)
                    continue;
                const long at = start + static_cast<long>(k);
                if (c == kNoBreakSpace)
                    Replace(at, at + 1, wxT(" "));
                else
                {
                    SetInsertionPoint(at + 1);
                    WriteText(wxT(" "));
                }
                LayoutContent();
                SetInsertionPoint(at + 1);
                MoveLeft(1);
                break;
            }
        }
        if (!MoveDown(1))
            break;
    }
    MoveHome();
}
