// The order of a bond as one integer from −1 ("No") to 11 ("Dummy"), with its word and letter
// as files and views show them. 0 is aromatic, not single.
#pragma once

namespace CX
{

class Order
{
public:
    Order(int value) : value_(value) {}
    // "4" to "8", and a/s/d/t/m/u/y/n in either case; Flaw "No such bond type." otherwise.
    Order(char letter);
    // One character goes to the letter form; else one of the words exactly.
    Order(const char* text);

    int value() const { return value_; }
    // "No", "Aromatic", "Single" ... "Dummy".
    const char* name() const;
    // The lower-case letter, or the digit "4" to "8".
    char letter() const;

    bool operator==(const Order& o) const { return value_ == o.value_; }
    bool operator!=(const Order& o) const { return value_ != o.value_; }

private:
    // Index into the tables of words and letters; Flaw for a value outside −1 to 11.
    int row() const;

    int value_;
};

} // namespace CX
