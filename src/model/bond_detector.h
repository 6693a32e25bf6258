// Bond detection from interatomic distances: two atoms are bonded when their distance is below
// min(0.15·(sum of van der Waals radii) + 0.85·(sum of covalent radii), 1.15·(sum of covalent
// radii)) and at least 0.7·(sum of covalent radii); closer pairs are selected and reported.
// Existing bonds are never changed. Linear in the atoms thanks to a cell list.
#pragma once

#include "core/text.h"

namespace CX
{

class Atom;
class Model;

class Bond_detector
{
public:
    explicit Bond_detector(Model& model) : model_(&model) {}
    // Makes the missing bonds; warns the user of too-close pairs; notifies structure_changed when
    // a bond was added.
    void detect();
    // The too-close report of the last detection.
    const Text& warnings() const { return warnings_; }

private:
    void report_too_close(Atom& a, Atom& b, double d, double minimum);

    Model* model_;
    Text warnings_;
    bool numbered_ = false;
};

} // namespace CX
