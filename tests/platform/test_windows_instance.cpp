// One instance per device across processes: a second process finds the first one's window,
// asks it to come forward and hears its answer; a device that nobody runs has no window.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "window_fixture.h"

namespace {


using Clock = std::chrono::steady_clock;

class InstanceTest : public WindowTest {
protected:
    // The first instance, in a child process: runs its loop until asked to come forward (exit
    // 0) or until it gives up (exit 1). It writes a byte to `ready` once its window exists.
    static pid_t start_first_instance(int ready) {
        pid_t pid = fork();
        if (pid != 0) return pid;
        make_main();
        char c = 1;
        if (write(ready, &c, 1) != 1) _exit(2);
        auto until = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < until) {
            MSG m;
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
            for (auto& line : call_log_lines())
                if (line.find("raised by another process") != std::string::npos) {
                    headless_reset();  // takes its lock and socket files away
                    _exit(0);
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        _exit(1);
    }
};

TEST_F(InstanceTest, ASecondProcessFindsTheFirstAndBringsItForward) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t first = start_first_instance(pipe_fds[1]);
    ASSERT_GT(first, 0);
    char c = 0;
    ASSERT_EQ(read(pipe_fds[0], &c, 1), 1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);

    // The same class on another device is not the same program.
    DeviceModel elsewhere = device_model_for(DeviceKind::PocketPc240);
    elsewhere.root = temp + "/other-root";
    device_start(elsewhere, headless_backend());
    EXPECT_EQ(FindWindowW(L"Vexo", nullptr), nullptr);
    start(device_model_for(DeviceKind::PocketPc240));

    HWND other = FindWindowW(L"vexo", nullptr);  // class names compare without regard to case
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(IsWindow(other)) << "a window of another process is only a name here";
    EXPECT_TRUE(SetForegroundWindow(other));
    int status = -1;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the first instance heard the request";
    // Gone with its process: nothing is found, and a stale handle is refused.
    EXPECT_EQ(FindWindowW(L"Vexo", nullptr), nullptr);
    EXPECT_FALSE(SetForegroundWindow(other));
}

TEST_F(InstanceTest, WindowsOfThisProcessAreFoundAsThemselves) {
    EXPECT_EQ(FindWindowW(L"Vexo", nullptr), nullptr);
    HWND mine = make_main();
    EXPECT_EQ(FindWindowW(L"Vexo", nullptr), mine);
    EXPECT_EQ(FindWindowW(L"Vexo", L"Other title"), nullptr);
    EXPECT_TRUE(SetForegroundWindow(mine));
    EXPECT_EQ(GetForegroundWindow(), mine);
}

}  // namespace
