// Another process that claims a device directory and holds it until this object ends, as a
// second device running on the same directory would.
#pragma once

#include "device/DeviceDirectory.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace DeviceTest {

class ClaimElsewhere {
public:
    explicit ClaimElsewhere(const std::filesystem::path& root)
    {
        int ready[2];
        int hold[2];
        if (::pipe(ready) != 0 || ::pipe(hold) != 0) throw std::runtime_error("no pipes");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            char answer = '0';
            try {
                Device::DeviceDirectory directory(root);
                if (directory.ClaimForThisProcess()) answer = '1';
                (void)::write(ready[1], &answer, 1);
                char ignored;
                (void)::read(hold[0], &ignored, 1);  // until the parent lets go
            } catch (...) {
                (void)::write(ready[1], &answer, 1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char answer = 0;
        claimed_ = ::read(ready[0], &answer, 1) == 1 && answer == '1';
        ::close(ready[0]);
    }
    ~ClaimElsewhere()
    {
        ::close(hold_);
        ::waitpid(pid_, nullptr, 0);
    }
    ClaimElsewhere(const ClaimElsewhere&) = delete;
    ClaimElsewhere& operator=(const ClaimElsewhere&) = delete;

    bool Claimed() const { return claimed_; }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int hold_ = -1;
    bool claimed_ = false;
};

}  // namespace DeviceTest
