// Text: string with exact growth, short texts held in place, and printf-style number texts.
#include "core/text.h"

#include <QString>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace CX
{

// Keeps a zero-terminated string in one of two places: the array inside the object for capacities
// up to 11, or a heap array the text owns. The length is measured with strlen each time, not
// stored. Assignment and reserve get new storage from storage_for and pass it to adopt, which
// frees the heap array held before; += grows through reserve. Number constructors print through
// formatted.
Text::Text() : data_(local_), capacity_(0) { local_[0] = '\0'; }

// The capacity is the exact length: "second line" has 11 characters and still fits in the object,
// one more goes to the heap. The pointer must not be null.
Text::Text(const char* characters) : capacity_(static_cast<int>(std::strlen(characters)))
{
    data_ = storage_for(capacity_);
    std::memcpy(data_, characters, capacity_ + 1);
}

Text::Text(const Text& other) : capacity_(other.capacity_)
{
    data_ = storage_for(capacity_);
    std::strcpy(data_, other.data_);
}

Text::Text(const QString& string) : Text()
{
    // The byte array from toUtf8 lives until the end of this statement, long enough to be copied;
    // a null or empty QString leaves the empty text.
    if (!string.isEmpty())
        *this = Text(string.toUtf8().constData());
}

Text::Text(bool value) : Text(value ? "true" : "false") {}

Text::Text(char value) : data_(local_), capacity_(1)
{
    local_[0] = value;
    local_[1] = '\0';
}

Text::Text(short value) : Text(formatted("%hi", value)) {}
Text::Text(int value) : Text(formatted("%i", value)) {}
Text::Text(long value) : Text(formatted("%li", value)) {}
Text::Text(unsigned short value) : Text(formatted("%hu", value)) {}
Text::Text(unsigned int value) : Text(formatted("%u", value)) {}
Text::Text(unsigned long value) : Text(formatted("%lu", value)) {}
Text::Text(float value) : Text(formatted("%g", static_cast<double>(value))) {}
Text::Text(double value) : Text(formatted("%lg", value)) {}
Text::Text(long double value) : Text(formatted("%Lg", value)) {}
Text::Text(const void* pointer) : Text(formatted("%p", pointer)) {}

// Precision 3 builds the format "%.3lg", which prints 2.71828 as 2.72.
Text::Text(double value, int precision) : Text(formatted((Text("%.") + Text(precision) + "lg").c_str(), value)) {}

Text::~Text()
{
    if (!is_local())
        delete[] data_;
    data_ = nullptr;
    capacity_ = 0;
}

// Every number text fits 40 characters (the longest integer has 20, a precision-15 double 22).
Text Text::formatted(const char* format, ...)
{
    char buffer[40];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return Text(buffer);
}

char* Text::storage_for(int capacity) { return capacity <= local_capacity ? local_ : new char[capacity + 1]; }

// Copies no characters: reserve copies them before the call, since the old heap array is freed
// here, and operator= after it.
void Text::adopt(char* data, int capacity)
{
    if (!is_local() && data != data_)
        delete[] data_;
    data_ = data;
    capacity_ = capacity;
}

Text& Text::operator=(const Text& other)
{
    if (this == &other)
        return *this;
    const int length = other.size();
    if (capacity_ < length)
        adopt(storage_for(other.capacity_), other.capacity_);
    std::memcpy(data_, other.data_, length + 1);
    return *this;
}

Text& Text::operator+=(const Text& other)
{
    const int own_length = size();
    const int other_length = other.size();
    // Appending a text to itself: keep a copy of the characters before any reallocation.
    const Text appended = (this == &other) ? Text(other) : Text();
    const char* source = (this == &other) ? appended.data_ : other.data_;
    // Growth is exact: appending 5 characters to 10 gives capacity 15, and appending more
    // allocates again.
    if (capacity_ < own_length + other_length)
        reserve(own_length + other_length);
    std::memcpy(data_ + own_length, source, other_length + 1);
    return *this;
}

int Text::size() const { return static_cast<int>(std::strlen(data_)); }

// A capacity below the current length empties the text instead of cutting it: "hello" after
// reserve(3) is "". Reserving 11 or less moves a heap text back into the object.
void Text::reserve(int n)
{
    const bool keeps = n >= size();
    char* data = storage_for(n);
    if (data == data_) {
        // Both are the local array: the characters are in place already.
        if (!keeps)
            data[0] = '\0';
    } else if (keeps) {
        std::strcpy(data, data_);
    } else {
        data[0] = '\0';
    }
    adopt(data, n);
}

void Text::clear() { data_[0] = '\0'; }

Text Text::upper() const
{
    Text result(*this);
    // Works byte by byte; the cast is needed because toupper is undefined for negative char values
    // other than EOF.
    for (char* c = result.data_; *c; ++c)
        *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return result;
}

Text Text::lower() const
{
    Text result(*this);
    for (char* c = result.data_; *c; ++c)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return result;
}

int Text::to_int() const
{
    int value = 0;
    // Trailing characters are ignored, so "12abc" gives 12; an empty text makes sscanf return EOF,
    // hence 0.
    return std::sscanf(data_, "%i", &value) == 1 ? value : 0;
}

double Text::to_double() const
{
    double value = 0.0;
    return std::sscanf(data_, "%lg", &value) == 1 ? value : 0.0;
}

QString Text::to_QString() const { return QString::fromUtf8(data_); }

// An empty text counts as blank, 0 == 0; a carriage return does not.
bool Text::is_blank() const { return std::strspn(data_, " \t\n") == std::strlen(data_); }

bool operator==(const Text& a, const Text& b) { return std::strcmp(a.c_str(), b.c_str()) == 0; }

bool operator!=(const Text& a, const Text& b) { return !(a == b); }

bool operator<(const Text& a, const Text& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; }

Text operator+(const Text& a, const Text& b)
{
    Text result(a);
    result += b;
    return result;
}

} // namespace CX
