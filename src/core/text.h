// Text: the system's own 8-bit string, the key of every registry keyed by name and the
// exception thrown for data and file errors. Numbers are written with a "." decimal point.
#pragma once

class QString;

namespace CX
{

class Text
{
public:
    Text();
    Text(const char* characters);
    Text(const Text& other);
    Text(const QString& string);
    Text(bool value);
    Text(char value);
    Text(short value);
    Text(int value);
    Text(long value);
    Text(unsigned short value);
    Text(unsigned int value);
    Text(unsigned long value);
    Text(float value);
    Text(double value);
    Text(long double value);
    Text(const void* pointer);
    // The value with the given number of significant digits ("%.<precision>lg").
    Text(double value, int precision);
    ~Text();

    Text& operator=(const Text& other);
    Text& operator+=(const Text& other);

    int size() const;
    int capacity() const { return capacity_; }
    char& operator[](int i) { return data_[i]; }
    char operator[](int i) const { return data_[i]; }
    const char* c_str() const { return data_; }

    void reserve(int n);
    void clear();
    Text upper() const;
    Text lower() const;
    // Read as "%i" (decimal, 0x hexadecimal, leading-0 octal); 0 when the text holds no number.
    int to_int() const;
    // Read as "%lg"; 0 when the text holds no number.
    double to_double() const;
    QString to_QString() const;
    // True when the text holds nothing but blanks, tabs and newlines.
    bool is_blank() const;

private:
    // Short texts (names, symbols, numbers) live in the object itself, so that making one
    // allocates nothing; the capacity keeps its meaning whichever storage holds the characters.
    static constexpr int local_capacity = 11;

    static Text formatted(const char* format, ...);
    // Room for capacity characters and the terminator: the local array when it fits, else the heap.
    char* storage_for(int capacity);
    bool is_local() const { return data_ == local_; }
    // Takes the array (from storage_for) as the text's storage, freeing the one held so far.
    void adopt(char* data, int capacity);

    char* data_;
    int capacity_;
    char local_[local_capacity + 1];
};

bool operator==(const Text& a, const Text& b);
bool operator!=(const Text& a, const Text& b);
// Byte-wise order of unsigned characters: the order of every Text-keyed map.
bool operator<(const Text& a, const Text& b);
Text operator+(const Text& a, const Text& b);

} // namespace CX
