// Text channels: Text_output, the sink for text; File_handle, a file of the standard
// buffered interface opened with one retry; File_text_output, a Text_output on a file.
#pragma once

#include "core/text.h"

#include <cstdio>

namespace CX
{

class Text_output
{
public:
    virtual Text_output& write(const Text& text) = 0;
    virtual Text_output& write_line(const Text& text) = 0;
    virtual Text_output& flush() { return *this; }
    virtual ~Text_output() = default;
};

class File_handle
{
public:
    File_handle() : file_(nullptr) {}
    File_handle(const File_handle&) = delete;
    File_handle& operator=(const File_handle&) = delete;
    ~File_handle() { close(); }

    // Opens the file; when that fails, logs "Can not open file <name>", waits 300 ms and
    // tries once more, then reports the same text through User::fatal_error.
    void open(const char* name, const char* mode);
    // False when a write failed or the close did (the file may be incomplete).
    bool close();
    bool is_open() const { return file_ != nullptr; }
    std::FILE* file() const { return file_; }
    const Text& name() const { return name_; }

private:
    std::FILE* file_;
    Text name_;
};

// Every write is checked: a failed write, flush or close throws the Text
// "Can not write file <name>: <reason>." (a full disk shows at the flush or the close).
class File_text_output : public Text_output
{
public:
    File_text_output(const Text& file_name, const char* mode);
    // No file yet: writes go nowhere until open.
    File_text_output() = default;
    void open(const Text& file_name, const char* mode) { file_.open(file_name.c_str(), mode); }
    File_text_output& write(const Text& text) override;
    File_text_output& write_line(const Text& text) override;
    File_text_output& flush() override;
    // Closes the file, throwing when what was written did not all reach it; the destructor
    // closes without a check.
    void close();
    bool is_open() const { return file_.is_open(); }

private:
    File_handle file_;
};

} // namespace CX
