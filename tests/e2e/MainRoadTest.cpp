// The main road end to end: the emulated touchpad in a real headless Xorg with the driver module,
// and a client of the driver in its own process (the packet watcher, over the private bus with the
// device API's touchpad feed). The client names the driver and the device and receives every packet
// of a stroke in order; the pointer moves by exactly what the driver's ballistics make of the
// packets the client received; a click arrives as button 1; the cursor suppression holds the
// pointer while the client still gets its packets, and a client that dies holding it does not
// hold it for ever; bad bytes and a client gone mid-feed leave the server working.
#include "XorgModuleFixture.h"

#include "BallisticsReplay.h"
#include "PacketWatcher.h"

#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>

namespace
{
const int kWatchWaitMs = 20000;
}

class MainRoadTest : public XorgModuleTest
{
protected:
    void TearDown() override
    {
        m_Watcher.Stop(2000);
        XorgModuleTest::TearDown();
    }

    // The touchpad in the server, the pointer in the middle of the screen. The driver's shared
    // packet queues live in the root's /tmp, as on a real system.
    void StartTouchpad()
    {
        std::filesystem::create_directories(Root() + "/tmp");
        MakeTouchpad();
        Start();
        ASSERT_GE(DeviceId(), 0) << Log();
        CenterPointer();
        ListenForRawEvents();
    }
    void CenterPointer()
    {
        Display* display = m_pDisplay.get();
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, DisplayWidth(display, 0) / 2,
                     DisplayHeight(display, 0) / 2);
        XSync(display, False);
    }

    // The watcher in its own process, with extra arguments; returns once its feed runs.
    void StartWatcher(const std::vector<std::string>& extra = {})
    {
        SChildOptions options;
        options.arguments = {QEL_WATCH_PROGRAM, m_Bus.Address(), m_Xorg.DisplayName(), "--limit",
                             std::to_string(2 * kWatchWaitMs)};
        options.arguments.insert(options.arguments.end(), extra.begin(), extra.end());
        m_Transcript = Root() + "/watch.txt";
        options.outputFile = m_Transcript;
        std::string error;
        ASSERT_TRUE(m_Watcher.Start(options, &error)) << error;
        const auto deadline = Clock::now() + std::chrono::milliseconds(kWatchWaitMs);
        while (Transcript().find(kWatchTableHeader) == std::string::npos && m_Watcher.IsRunning() &&
               Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_NE(std::string::npos, Transcript().find(kWatchTableHeader)) << Transcript() << Log();
    }
    std::string Transcript() const { return ReadWholeFile(m_Transcript); }

    // Waits for the watcher to end by itself; its exit code, -1 when it did not end or died.
    int WatcherExit()
    {
        if (!m_Watcher.WaitForExit(kWatchWaitMs))
            return -1;
        const int status = m_Watcher.ExitStatus();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The pointer's move over a stroke, once the server has had all of it.
    std::pair<int, int> StrokeMoves()
    {
        int startX = 0;
        int startY = 0;
        PointerPosition(&startX, &startY);
        Stroke();
        EXPECT_TRUE(m_Pad.WaitUntilTaken(std::chrono::milliseconds(kWatchWaitMs)));
        XSync(m_pDisplay.get(), False);
        int x = 0;
        int y = 0;
        SettledPointer(&x, &y);
        return {x - startX, y - startY};
    }

    CChildProcess m_Watcher;
    std::string m_Transcript;
};

TEST_F(MainRoadTest, AClientReceivesTheStrokeInOrderAndThePointerMovesByTheDriversBallistics)
{
    StartTouchpad();
    StartWatcher();
    // The client read the driver's version and, with the default device selected, its type.
    const std::string head = Transcript();
    EXPECT_NE(std::string::npos, head.find("driver   Qelvaro TouchPad Driver Version 17.0.5.1 16Jul13 (0x11000501)"))
        << head;
    EXPECT_NE(std::string::npos, head.find(": type 2 (touchpad) on a PS/2 port")) << head;

    int startX = 0;
    int startY = 0;
    PointerPosition(&startX, &startY);
    Stroke();
    ASSERT_EQ(0, WatcherExit()) << Transcript();
    int x = 0;
    int y = 0;
    SettledPointer(&x, &y);

    // Every packet of the stroke, in order: the finger on until the lift, X and Y rising (Y grows
    // upward on the pad).
    const std::string transcript = Transcript();
    const std::vector<SWatchedPacket> packets = ParseWatchedPackets(transcript);
    ASSERT_EQ(40u, packets.size()) << transcript << Log();
    for (size_t i = 1; i < packets.size(); ++i)
    {
        EXPECT_EQ(packets[i - 1].sequence + 1, packets[i].sequence) << transcript;
        if (i + 1 < packets.size())
        {
            EXPECT_GE(packets[i].x, packets[i - 1].x) << transcript;
            EXPECT_GE(packets[i].y, packets[i - 1].y) << transcript;
        }
    }
    for (size_t i = 0; i + 1 < packets.size(); ++i)
        EXPECT_TRUE(packets[i].finger) << transcript;
    EXPECT_FALSE(packets.back().finger) << transcript;
    EXPECT_GT(packets[packets.size() - 2].x, packets.front().x);
    EXPECT_GT(packets[packets.size() - 2].y, packets.front().y);
    // The mapped queue and the request path gave the same records.
    EXPECT_NE(std::string::npos, transcript.find("shared memory and requests agree")) << transcript;

    // Right and up on the screen, by exactly the driver's ballistics over the client's deltas with
    // the server's acceleration and density. Packets whose motion the driver held back (the first
    // few after touch-down, while the touch could still be a tap) reach neither the server nor
    // the replay.
    EXPECT_GT(x, startX);
    EXPECT_LT(y, startY);
    Display* display = m_pDisplay.get();
    int numerator = 0;
    int denominator = 0;
    int threshold = 0;
    XGetPointerControl(display, &numerator, &denominator, &threshold);
    const int dpi = static_cast<int>(DisplayHeight(display, 0) * 25.4 / DisplayHeightMM(display, 0) + 0.5);
    const SReplayedMotion replayed = ReplayBallistics(packets, numerator, denominator, threshold, dpi);
    EXPECT_GT(replayed.posts, 0);
    EXPECT_EQ(x - startX, replayed.x) << transcript;
    EXPECT_EQ(y - startY, replayed.y) << transcript;
}

TEST_F(MainRoadTest, ALeftClickOnTheTouchpadArrivesAsButtonOne)
{
    StartTouchpad();
    Touchpad::SAbsoluteReport press;
    press.x = 3000;
    press.y = 2400;
    press.left = true;
    Touchpad::SAbsoluteReport release = press;
    release.left = false;
    m_Pad.SendToHost(Touchpad::AbsoluteReport(press));
    m_Pad.SendToHost(Touchpad::AbsoluteReport(release));
    const SRawEvents seen = Collect([](const SRawEvents& s) { return s.buttons.size() >= 2; });
    const std::vector<std::pair<int, bool>> expected = {{1, true}, {1, false}};
    EXPECT_EQ(expected, seen.buttons) << Log();
}

TEST_F(MainRoadTest, TheCursorSuppressionHoldsThePointerWhileTheClientGetsEveryPacket)
{
    StartTouchpad();
    const std::pair<int, int> first = StrokeMoves();
    EXPECT_GT(first.first, 0) << Log();

    // Held: the pointer stays, the client receives the whole stroke.
    StartWatcher({"--suppress"});
    ASSERT_NE(std::string::npos, Transcript().find("suppress on")) << Transcript();
    int startX = 0;
    int startY = 0;
    PointerPosition(&startX, &startY);
    Stroke();
    ASSERT_EQ(0, WatcherExit()) << Transcript() << Log();
    XSync(m_pDisplay.get(), False);
    int x = 0;
    int y = 0;
    PointerPosition(&x, &y);
    EXPECT_EQ(startX, x);
    EXPECT_EQ(startY, y);
    const std::string transcript = Transcript();
    const std::vector<SWatchedPacket> packets = ParseWatchedPackets(transcript);
    ASSERT_EQ(40u, packets.size()) << transcript;
    EXPECT_FALSE(packets.back().finger);
    EXPECT_NE(std::string::npos, transcript.find("suppress off")) << transcript;

    // Released: the next stroke moves it again.
    const std::pair<int, int> third = StrokeMoves();
    EXPECT_GT(third.first, 0) << Log();
    EXPECT_LT(third.second, 0) << Log();
}

TEST_F(MainRoadTest, AClientKilledHoldingTheSuppressionOrMidFeedHoldsNothing)
{
    StartTouchpad();
    StartWatcher({"--suppress", "--strokes", "5"});
    ASSERT_NE(std::string::npos, Transcript().find("suppress on")) << Transcript();
    // Half a stroke reaches the client, then it dies without a word.
    Touchpad::SAbsoluteReport touch;
    touch.x = 3000;
    touch.y = 2400;
    touch.z = 62;
    m_Pad.SendToHost(Touchpad::AbsoluteReport(touch));
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWatchWaitMs);
    while (ParseWatchedPackets(Transcript()).empty() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(ParseWatchedPackets(Transcript()).empty()) << Transcript();
    ASSERT_EQ(0, kill(m_Watcher.Pid(), SIGKILL));
    ASSERT_TRUE(m_Watcher.WaitForExit(kWatchWaitMs));
    touch.z = 0;
    m_Pad.SendToHost(Touchpad::AbsoluteReport(touch));

    // The driver lets go of the dead holder: a stroke moves the pointer, and the server runs on.
    const std::pair<int, int> moved = StrokeMoves();
    EXPECT_GT(moved.first, 0) << Log();
    EXPECT_LT(moved.second, 0) << Log();
    EXPECT_TRUE(m_Xorg.IsRunning());
}

TEST_F(MainRoadTest, RandomBytesNeverStopTheServerAndTheNextStrokeMovesThePointer)
{
    StartTouchpad();
    std::mt19937 random(20131607);
    std::vector<uint8_t> noise(4000);
    for (uint8_t& byte : noise)
        byte = static_cast<uint8_t>(random());
    m_Pad.SendToHost(noise);
    // A valid stroke starts with no finger on the pad, whatever the noise made of it.
    Touchpad::SAbsoluteReport lift;
    lift.x = 3000;
    lift.y = 2400;
    for (int i = 0; i < 3; ++i)
        m_Pad.SendToHost(Touchpad::AbsoluteReport(lift));
    ASSERT_TRUE(m_Pad.WaitUntilTaken(std::chrono::milliseconds(kWatchWaitMs))) << Log();
    XSync(m_pDisplay.get(), False);
    EXPECT_TRUE(m_Xorg.IsRunning()) << Log();
    int x = 0;
    int y = 0;
    SettledPointer(&x, &y);
    // The noise may have driven the pointer into a corner: the stroke starts from the middle.
    CenterPointer();

    const std::pair<int, int> moved = StrokeMoves();
    EXPECT_GT(moved.first, 0) << Log();
    EXPECT_LT(moved.second, 0) << Log();
    EXPECT_TRUE(m_Xorg.IsRunning());
}
