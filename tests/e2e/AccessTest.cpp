// Who may change the driver: the same requests over the private bus to the module in a real
// headless Xorg, from clients running as root, as the user logged in and as "nobody". Root and
// the user logged in change the device, the driver's state and the stored settings; any other
// account reads, and changes nothing.
#include "XorgModuleFixture.h"

#include "KernelBusClientRun.h"
#include "PointingDevice.h"

#include <dirent.h>
#include <map>
#include <pwd.h>

namespace
{
// The account that logs in: an ordinary one other than "nobody".
const char* const kUser = "daemon";
const uid_t kNobody = 65534;

// A word as the client prints a status, and as the bytes of a reply.
std::string StatusText(uint32_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", word);
    return text;
}
std::string WordBytes(uint32_t word)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", word & 0xFF, word >> 8 & 0xFF, word >> 16 & 0xFF, word >> 24);
    return text;
}

std::string Words(const std::vector<uint32_t>& words)
{
    std::string text;
    for (uint32_t word : words)
        text += (text.empty() ? "" : ",") + Hex(word);
    return text.empty() ? "-" : text;
}

// A request on the client's own connection ("H") for the default device.
std::string OnDevice(uint32_t code, std::vector<uint32_t> items, std::vector<uint32_t> values, uint32_t outSize)
{
    items.insert(items.begin(), ITEM_SELECT_DEVICE);
    values.insert(values.begin(), static_cast<uint32_t>(CTPDriver::kDefaultDeviceHandle));
    items.push_back(0);
    items.insert(items.end(), values.begin(), values.end());
    return "ioctl:H:" + Hex(code) + ":" + Words(items) + ":" + std::to_string(outSize);
}
std::string Request(uint32_t code) { return "ioctl:H:" + Hex(code) + ":-:0"; }

// Every file below the folder with its contents.
void ReadTree(const std::string& folder, std::map<std::string, std::string>& files)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat status;
        if (lstat(path.c_str(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode))
            ReadTree(path, files);
        else
            files[path] = ReadWholeFile(path);
    }
    closedir(dir);
}
}  // namespace

class AccessTest : public XorgModuleTest
{
protected:
    void SetUp() override
    {
        XorgModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const passwd* user = getpwnam(kUser);
        if (!user)
            GTEST_SKIP() << "no account " << kUser << " to log in";
        m_UserId = user->pw_uid;
        m_GroupId = user->pw_gid;
        // Clients of ordinary accounts reach the bus socket below the test's root.
        for (const char* folder : {"", "/var", "/var/run", "/var/run/dbus"})
            chmod((Root() + folder).c_str(), 0755);
        MakeTouchpad();
        Start();
        ASSERT_GE(DeviceId(), 0) << Log();
        ListenForRawEvents();
    }

    // Runs the commands as the account to the end; one line per command.
    std::vector<std::string> Run(uid_t uid, gid_t gid, const std::vector<std::string>& commands)
    {
        CKernelBusClientProcess client;
        EXPECT_TRUE(client.StartAs(uid, gid, KERNEL_BUS_CLIENT, m_Bus.Address(), KernelBusName(), commands));
        return Lines(client.Finish(60000).text);
    }
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::stringstream stream(text);
        std::string line;
        while (std::getline(stream, line))
            if (line.rfind("pid ", 0) != 0 && line != "holding")
                lines.push_back(line);
        return lines;
    }
    // The stored settings: the machine's and every user's hive files.
    std::map<std::string, std::string> HiveFiles() const
    {
        std::map<std::string, std::string> files;
        ReadTree(Root() + "/opt/Qelvaro", files);
        ReadTree(Root() + "/var/lib/Qelvaro", files);
        return files;
    }
    // The device's gestures word as root reads it.
    std::string Gestures()
    {
        const std::vector<std::string> lines =
            Run(0, 0, {"create:1", OnDevice(API_REQUEST_GET, {ITEM_DISABLE_GESTURES}, {}, 8)});
        return lines.size() == 2 ? lines[1] : "";
    }

    uid_t m_UserId = 0;
    gid_t m_GroupId = 0;
};

TEST_F(AccessTest, RootAndTheUserLoggedInChangeTheDriverAnyOtherAccountOnlyReads)
{
    // The user's session client logs in and stays on the bus.
    CKernelBusClientProcess session;
    ASSERT_TRUE(session.StartAs(m_UserId, m_GroupId, KERNEL_BUS_CLIENT, m_Bus.Address(), KernelBusName(),
                                {"login:" + std::string(kUser), "hold"}));
    ASSERT_TRUE(session.WaitForLine("holding")) << session.Text();
    ASSERT_EQ((std::vector<std::string>{"ok"}), Lines(session.Text()));

    const std::string kOk = "ok - " + StatusText(API_SUCCESS);
    const std::string kRefused = "ok - " + StatusText(API_E_NOT_WRITABLE);
    const std::string kDenied = "error org.freedesktop.DBus.Error.AccessDenied the caller may not use this method";
    // Each row turns the touchpad off and on again and leaves its own gestures word stored.
    struct SRow
    {
        const char* name;
        uid_t uid;
        gid_t gid;
        uint32_t gestures;
        bool changes;
    } rows[] = {
        {"root", 0, 0, 1, true},
        {"the user logged in", m_UserId, m_GroupId, 2, true},
        {"nobody", kNobody, kNobody, 7, false},
    };
    for (const SRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::map<std::string, std::string> before = HiveFiles();
        const std::string change = row.changes ? kOk : kRefused;
        struct SCall
        {
            std::string command;
            std::string answer;
        } calls[] = {
            {"create:1", "ok 0x1 true"},
            // Reads.
            {OnDevice(API_REQUEST_GET, {ITEM_DEVICE_TYPE}, {}, 8),
             "ok " + WordBytes(0) + WordBytes(edtTouchPad) + " " + StatusText(API_SUCCESS)},
            {"ioctl:H:" + Hex(API_REQUEST_GET) + ":" + Hex(ITEM_DRIVER_VERSION) + ":4",
             "ok " + WordBytes(0x11000501) + " " + StatusText(API_SUCCESS)},
            // Its own packet feed.
            {OnDevice(API_REQUEST_SET, {ITEM_FEED_FLAGS}, {0x80000011}, 0), kOk},
            // The device, the driver's state and the stored settings.
            {OnDevice(API_REQUEST_SET, {ITEM_DISABLE_BY_SETTING}, {1}, 0), change},
            {OnDevice(API_REQUEST_SET, {ITEM_STORE_DISABLE_STATE}, {1}, 0), change},
            {OnDevice(API_REQUEST_SET, {ITEM_DISABLE_BY_SETTING}, {0}, 0), change},
            {OnDevice(API_REQUEST_SET, {ITEM_DISABLE_GESTURES}, {row.gestures}, 0), change},
            {OnDevice(API_REQUEST_SET, {ITEM_SUPPRESS_ALL}, {1}, 0), change},
            {OnDevice(API_REQUEST_SET, {ITEM_SUPPRESS_ALL}, {0}, 0), change},
            {OnDevice(API_REQUEST_SET, {ITEM_DRIVER_NOTIFICATION}, {1}, 0), change},
            {Request(API_REQUEST_SAVE_STATE), change},
            {Request(API_REQUEST_LOAD_STATE), change},
            {Request(API_REQUEST_REDETECT), change},
            {Request(API_REQUEST_DUMP_LOGS), change},
            {Request(API_REQUEST_UPDATE_CLIENT_PARAMETERS), change},
            // Posting into the session and dumping keys.
            {"scroll:4:3:0:0", row.changes ? "ok" : kDenied},
            {"writekey:" + Root() + "/tmp/dump.txt:0x80000002:Software", row.changes ? "ok" : kDenied},
        };
        std::vector<std::string> commands;
        std::vector<std::string> answers;
        for (const SCall& call : calls)
        {
            commands.push_back(call.command);
            answers.push_back(call.answer);
        }
        EXPECT_EQ(answers, Run(row.uid, row.gid, commands));

        // Three press-release pairs of button 4 from the scroll, and nothing from an outsider:
        // a marker scroll of button 5 by root comes first then.
        if (!row.changes)
            Run(0, 0, {"scroll:5:1:0:0"});
        const SRawEvents seen = Collect([](const SRawEvents& s) { return s.buttons.size() >= 2; });
        ASSERT_GE(seen.buttons.size(), 2u) << Log();
        EXPECT_EQ(row.changes ? 4 : 5, seen.buttons[0].first);
        if (row.changes)
            Collect([](const SRawEvents& s) { return s.buttons.size() >= 4; });

        const std::map<std::string, std::string> after = HiveFiles();
        if (row.changes)
        {
            EXPECT_NE(before, after) << "the state was saved";
            EXPECT_EQ("ok " + WordBytes(0) + WordBytes(row.gestures) + " " + StatusText(API_SUCCESS), Gestures());
        }
        else
        {
            EXPECT_EQ(before, after);
            EXPECT_EQ("ok " + WordBytes(0) + WordBytes(2) + " " + StatusText(API_SUCCESS), Gestures()) << "the user's word stays";
        }
    }
    EXPECT_NE(std::string::npos, Log().find("Qelv driver: item 0x03000133 refused to an unprivileged caller")) << Log();
    EXPECT_NE(std::string::npos, Log().find("Qelv API: request 0x8000200C refused to an unprivileged caller")) << Log();
    EXPECT_NE(std::string::npos, Log().find("Qelv XDBusServer: ScrollWithButtonEvents refused for uid 65534"));

    // Forged log-ins and log-outs are refused; the user's session ends when its client leaves the
    // bus, and its requests change nothing from then on.
    const std::map<std::string, std::string> before = HiveFiles();
    EXPECT_EQ((std::vector<std::string>{kDenied, kDenied}),
              Run(kNobody, kNobody, {"login:" + std::string(kUser), "logout"}));
    session.Kill();
    session.Reap();
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Log().find("left the bus: logged out") == std::string::npos && Clock::now() < deadline)
        Collect([](const SRawEvents&) { return false; }, 50);
    ASSERT_NE(std::string::npos, Log().find("left the bus: logged out")) << Log();
    EXPECT_EQ((std::vector<std::string>{"ok 0x1 true", kRefused, kRefused}),
              Run(m_UserId, m_GroupId,
                  {"create:1", OnDevice(API_REQUEST_SET, {ITEM_DISABLE_GESTURES}, {3}, 0),
                   Request(API_REQUEST_SAVE_STATE)}));
    EXPECT_EQ("ok " + WordBytes(0) + WordBytes(2) + " " + StatusText(API_SUCCESS), Gestures());
    EXPECT_EQ(before, HiveFiles());
}
