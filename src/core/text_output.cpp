// File outputs and the file opener.
#include "core/text_output.h"

#include "core/logger.h"
#include "core/user.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace CX
{

// Writes text to stdio files and reports failures with the name of the file. Opening first closes
// the file held before, then tries twice. File_text_output checks the result of each write, flush
// and explicit close and throws through write_failed; without an open file these calls do nothing.
void File_handle::open(const char* name, const char* mode)
{
    close();
    name_ = name;
    const Text message = Text("Can not open file ") + name;
    file_ = std::fopen(name, mode);
    if (file_ != nullptr)
        return;
    Logger::instance() << message + "\n";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    file_ = std::fopen(name, mode);
    if (file_ == nullptr)
        user().fatal_error(message);
}

bool File_handle::close()
{
    if (file_ == nullptr)
        return true;
    // Asked before fclose, which ends the stream; the error flag stays set, so an earlier failed
    // write is reported even when the close succeeds.
    const bool written = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return written && closed;
}

namespace
{

[[noreturn]] void write_failed(const Text& name, int error)
{
    throw Text("Can not write file ") + name + ": " + std::strerror(error != 0 ? error : EIO) + ".";
}

} // namespace

File_text_output::File_text_output(const Text& file_name, const char* mode) { file_.open(file_name.c_str(), mode); }

File_text_output& File_text_output::write(const Text& text)
{
    // Cleared so that write_failed gets the error of this call and no older one, or 0, which it
    // reports as EIO.
    errno = 0;
    if (file_.is_open() && std::fputs(text.c_str(), file_.file()) < 0)
        write_failed(file_.name(), errno);
    return *this;
}

File_text_output& File_text_output::write_line(const Text& text)
{
    errno = 0;
    if (file_.is_open() && std::fprintf(file_.file(), "%s\n", text.c_str()) < 0)
        write_failed(file_.name(), errno);
    return *this;
}

File_text_output& File_text_output::flush()
{
    errno = 0;
    if (file_.is_open() && std::fflush(file_.file()) != 0)
        write_failed(file_.name(), errno);
    return *this;
}

void File_text_output::close()
{
    errno = 0;
    if (!file_.close())
        write_failed(file_.name(), errno);
}

} // namespace CX
