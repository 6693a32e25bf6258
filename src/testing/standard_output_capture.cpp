// Redirection of the standard output descriptor to a temporary file.
#include "testing/standard_output_capture.h"

#include "core/dbc.h"
#include "core/user.h"

#include <string>
#include <unistd.h>

namespace CX
{

Standard_output_capture::Standard_output_capture() : file_(std::tmpfile()), saved_descriptor_(-1)
{
    CX_REQUIRE(file_ != nullptr, "No temporary file for the standard output.");
    // Text buffered before the capture must go to the real output now, or it would land in the
    // file.
    std::fflush(stdout);
    saved_descriptor_ = dup(STDOUT_FILENO);
    dup2(fileno(file_), STDOUT_FILENO);
}

Standard_output_capture::~Standard_output_capture()
{
    // Flushed while the descriptor still leads to the file, so captured text does not leak to the
    // restored output.
    std::fflush(stdout);
    dup2(saved_descriptor_, STDOUT_FILENO);
    close(saved_descriptor_);
    std::fclose(file_);
}

Text Standard_output_capture::text() const
{
    std::fflush(stdout);
    std::string content;
    std::rewind(file_);
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_))
        content += static_cast<char>(c);
    // The duplicated descriptor shares its file offset with file_, so the rewind above moved the
    // place where standard output writes too; back at the end, later output is appended instead of
    // overwriting.
    std::fseek(file_, 0, SEEK_END);
    return Text(content.c_str());
}

Text told_by(const std::function<void()>& operation)
{
    Standard_output_capture capture;
    run_for_user(operation);
    return capture.text();
}

bool has_text(const Text& text, const Text& part) { return std::string(text.c_str()).find(part.c_str()) != std::string::npos; }

} // namespace CX
