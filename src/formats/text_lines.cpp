#include "formats/text_lines.h"

#include <charconv>
#include <cstdio>
#include <fstream>

namespace CX
{

Line_source::Line_source(const Text& file_name) : file_name_(file_name)
{
    std::ifstream file(file_name.c_str(), std::ios::binary | std::ios::ate);
    if (!file)
        throw Text("Cannot open file ") + file_name;
    content_.resize(std::size_t(file.tellg()));
    file.seekg(0);
    if (!file.read(content_.data(), std::streamsize(content_.size())))
        throw Text("Cannot read file ") + file_name;
}

bool Line_source::next(std::string_view& line)
{
    if (position_ >= content_.size())
        return false;
    std::size_t end = content_.find('\n', position_);
    if (end == std::string::npos)
        end = content_.size();
    line = std::string_view(content_).substr(position_, end - position_);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    position_ = end + 1;
    ++line_number_;
    return true;
}

Text Line_source::broken_at(int line, const Text& reason) const
{
    return Text("File ") + file_name_ + " is broken at line " + Text(line) + ":\n" + reason;
}

void Words::skip_blanks()
{
    while (position_ < line_.size() &&
           (line_[position_] == ' ' || line_[position_] == '\t' || line_[position_] == '\r'))
        ++position_;
}

bool Words::at_end()
{
    skip_blanks();
    return position_ >= line_.size();
}

bool Words::word(std::string_view& out)
{
    if (at_end())
        return false;
    std::size_t start = position_;
    while (position_ < line_.size() && line_[position_] != ' ' && line_[position_] != '\t' && line_[position_] != '\r')
        ++position_;
    out = line_.substr(start, position_ - start);
    return true;
}

bool Words::word(Text& out)
{
    std::string_view w;
    if (!word(w))
        return false;
    out = text_of(w);
    return true;
}

template <typename T> bool Words::converted(T& out, bool (*convert)(std::string_view, T&))
{
    const std::size_t start = position_;
    std::string_view w;
    if (word(w) && convert(w, out))
        return true;
    position_ = start;
    return false;
}

bool Words::number(double& out) { return converted(out, to_number); }

bool Words::integer(int& out) { return converted(out, to_integer); }

std::string_view Words::rest()
{
    skip_blanks();
    std::string_view r = line_.substr(position_);
    position_ = line_.size();
    return r;
}

void Line_sink::line(const Text& text)
{
    content_ += text.c_str();
    content_ += '\n';
}

void Line_sink::finish()
{
    std::ofstream file(file_name_.c_str(), std::ios::binary | std::ios::trunc);
    file << content_;
    file.close();
    if (!file)
        throw Text("Can not save file ") + file_name_ + ".";
}

Text text_of(std::string_view text) { return Text(std::string(text).c_str()); }

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == std::string_view::npos; }

bool to_number(std::string_view text, double& out)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

bool to_integer(std::string_view text, int& out)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

int leading_integer(std::string_view text)
{
    text = trimmed(text);
    int value = 0;
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::string_view columns(std::string_view line, int first, int last)
{
    if (int(line.size()) < first)
        return {};
    return line.substr(first - 1, last - first + 1);
}

std::string_view trimmed(std::string_view text)
{
    std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return {};
    std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

Text fixed(double value, int digits)
{
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed, digits);
    *end = '\0';
    return buffer;
}

Text general(double value, int digits)
{
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::general, digits);
    *end = '\0';
    return buffer;
}

Text right(const Text& text, int width)
{
    Text padded;
    for (int i = text.size(); i < width; ++i)
        padded += " ";
    return padded + text;
}

Text left(const Text& text, int width)
{
    Text padded = text;
    for (int i = text.size(); i < width; ++i)
        padded += " ";
    return padded;
}

} // namespace CX
