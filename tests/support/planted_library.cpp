// Stands in, under a system library's name, in a folder the program must never load libraries
// from. Should the loader take it, it says so and ends the program before main.
#include <unistd.h>

namespace {

[[gnu::constructor]] void SayLoadedAndEnd()
{
    static constexpr char message[] = "a planted library was loaded\n";
    (void)!::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(99);
}

} // namespace
