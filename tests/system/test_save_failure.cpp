// A save that cannot be written whole (file-size limit, full device) reports failure and leaves
// the file it would have replaced exactly as it was, with no half-written file beside it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/savestate.h"
#include "core/vexo_core.h"
#include "tests/tools/testrom_start.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SaveFailure : public ::testing::Test {
protected:
    fs::path dir, target;
    const std::string old_state = std::string("the old state, which must survive ") + std::string(3000, 'x');

    void SetUp() override {
        dir = fs::temp_directory_path() / ("vexo-save-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        target = dir / "game.mds";
        std::ofstream(target, std::ios::binary) << old_state;
    }
    void TearDown() override {
        runner_stop();
        fs::remove_all(dir);
    }

    // The old file is intact and alone in its folder.
    void expect_old_file_kept() {
        EXPECT_EQ(slurp(target), old_state);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"game.mds"}) << "a partial file was left behind";
    }
};

// Runs `body` in a child process whose files may not grow past `limit` bytes; a write past it
// fails with EFBIG instead of killing the child (a program that ignores SIGXFSZ itself is run
// with the default, which kills). Returns the child's exit status, or 200 plus its signal.
template <class Body>
int with_file_size_limit(rlim_t limit, Body body, bool program_ignores_signal = false) {
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, program_ignores_signal ? SIG_DFL : SIG_IGN);
        rlimit r{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0) _exit(100);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

TEST_F(SaveFailure, FileSizeLimitKeepsTheOldStateAndReportsFailure) {
    ASSERT_TRUE(start_testrom("smoke.bin"));
    runner_frame(0);
    int rc = with_file_size_limit(16384, [&] { return core_state_save_path(target.c_str()); });
    EXPECT_EQ(rc, 2) << "the failed write must be reported";
    expect_old_file_kept();
    EXPECT_EQ(with_file_size_limit(16384, [&] { return state_save_path(target.c_str()); }), 2);
    expect_old_file_kept();

    // Without the limit the same save goes through and replaces the file whole.
    ASSERT_EQ(core_state_save_path(target.c_str()), 0);
    EXPECT_EQ(fs::file_size(target), core_state_size());
}

TEST_F(SaveFailure, FullDeviceIsReportedAsAFailedWrite) {
    ASSERT_TRUE(start_testrom("smoke.bin"));
    runner_frame(0);
    EXPECT_EQ(core_state_save_path("/dev/full"), 2);
    EXPECT_EQ(core_state_save_path((dir / "no-such-folder" / "x.mds").c_str()), 1);
    EXPECT_TRUE(fs::exists("/dev/full") && !fs::is_regular_file("/dev/full")) << "the device must stay a device";
}

TEST_F(SaveFailure, ReplacementKeepsThePermissionsOfTheOldFile) {
    ASSERT_TRUE(start_testrom("smoke.bin"));
    runner_frame(0);
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(core_state_save_path(target.c_str()), 0);
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SaveFailure, VexoRunExitsNonZeroWithOneLineAndKeepsTheOldState) {
    const std::string rom = testrom_path("smoke.bin");
    ASSERT_TRUE(fs::exists(rom));
    const fs::path errors = fs::temp_directory_path() / ("vexo-save-stderr-" + std::to_string(getpid()));
    int rc = with_file_size_limit(16384, [&] {
        int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return 101;
        dup2(fd, 2);
        execl(VEXO_RUN_PROGRAM, VEXO_RUN_PROGRAM, "--quiet", "--frames", "2", "--save-state", target.c_str(),
              rom.c_str(), static_cast<char*>(nullptr));
        return 102;
    }, true);
    const std::string message = slurp(errors);
    fs::remove(errors);
    EXPECT_NE(rc, 0);
    EXPECT_LT(rc, 100) << "the program did not run";
    EXPECT_EQ(message.rfind("vexo-run: cannot write save state", 0), 0u) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    expect_old_file_kept();
}

}  // namespace
