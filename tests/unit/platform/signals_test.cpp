// A wait shown from a child process (the system's message box) hands back the child's answer,
// and an end signal ends it at once, with everything the child started.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "platform/signals.h"

namespace brindle::platform {
namespace {

// Gone, or a zombie nobody has collected yet.
bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    return !(stat >> pidText >> name >> state) || state == "Z";
}

TEST(SignalsRunInChild, HandsBackTheAnswer) {
    Signals_Reset();
    int answer = 0;
    EXPECT_EQ(Signals_RunInChild(
                  [](int* a) {
                      *a = 2;
                      return 7;
                  },
                  &answer),
              7);
    EXPECT_EQ(answer, 2);
}

TEST(SignalsRunInChild, AnEndSignalEndsTheWaitAndTheChildsOwnChildren) {
    Signals_Install();
    Signals_Reset();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The child starts a helper of its own (as SDL does for its box) and waits for it.
    auto show = [&fds](int* a) {
        const pid_t helper = ::fork();
        if (helper == 0) {
            ::sleep(60);
            ::_exit(0);
        }
        const ssize_t ignored = ::write(fds[1], &helper, sizeof helper);
        (void)ignored;
        ::waitpid(helper, nullptr, 0);
        *a = 1;
        return 0;
    };
    std::thread signaller([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::raise(SIGTERM);
    });
    const auto start = std::chrono::steady_clock::now();
    int answer = 5;
    EXPECT_EQ(Signals_RunInChild(show, &answer), 0);
    signaller.join();
    EXPECT_EQ(answer, -1) << "closed without an answer";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(Signals_EndRequested(), SIGTERM);
    pid_t helper = 0;
    ASSERT_EQ(::read(fds[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
    bool ended = false;
    for (int i = 0; i < 100 && !(ended = Ended(helper)); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ended) << "the child's own helper is ended too";
    ::close(fds[0]);
    ::close(fds[1]);
    Signals_Reset();
}

}  // namespace
}  // namespace brindle::platform
