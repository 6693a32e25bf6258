// The XYZ format: an atom count, a comment line that may carry "BOX: a b c", and one line per
// atom with its element, x, y, z (Å) and a charge (e) or a velocity.
#pragma once

#include "formats/model_file.h"

namespace CX
{

class Xyz_file : public Model_file
{
public:
    explicit Xyz_file(Model* model = nullptr);
    Model_file* create(Model& model) const override { return new Xyz_file(&model); }
    const Text& format_name() const override;
    bool can_read() const override { return true; }
    bool can_write() const override { return true; }
    unsigned stored() const override { return atoms | charges | velocities | box; }
    void write(bool with_comments) override;
    void read(const Text& file_name) override;
    // An atom line holds a velocity or a charge: the charge of a moving atom is left out.
    std::vector<Text> left_out() const override;

    // The element of a symbol: the whole symbol, else its first two characters, else its first.
    static bool element_of(const Text& symbol, Element& element);
};

} // namespace CX
