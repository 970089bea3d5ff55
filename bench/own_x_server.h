#pragma once

#include <sys/types.h>

#include <string>

namespace kolvane::bench {

// An Xvfb of the benchmark's own on a free display, optionally pinned to one core; ended with
// this object, and with the benchmark should that end first.
class OwnXServer
{
public:
    explicit OwnXServer(int core = -1);
    ~OwnXServer();
    OwnXServer(const OwnXServer &) = delete;
    OwnXServer &operator=(const OwnXServer &) = delete;

    // ":N", or empty where no server could be started.
    [[nodiscard]] const std::string &Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

} // namespace kolvane::bench
