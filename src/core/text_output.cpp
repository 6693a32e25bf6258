// File outputs and the file opener.
#include "core/text_output.h"

#include "core/logger.h"
#include "core/user.h"

#include <chrono>
#include <thread>

namespace CX
{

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

void File_handle::close()
{
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
}

File_text_output::File_text_output(const Text& file_name, const char* mode) { file_.open(file_name.c_str(), mode); }

File_text_output& File_text_output::write(const Text& text)
{
    if (file_.is_open())
        std::fputs(text.c_str(), file_.file());
    return *this;
}

File_text_output& File_text_output::write_line(const Text& text)
{
    if (file_.is_open())
        std::fprintf(file_.file(), "%s\n", text.c_str());
    return *this;
}

File_text_output& File_text_output::flush()
{
    if (file_.is_open())
        std::fflush(file_.file());
    return *this;
}

} // namespace CX
