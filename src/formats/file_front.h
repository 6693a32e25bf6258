// The file front of a working model kit: the kit's parts of the lower layers completed with
// save, save as, reopen, load and pull-on through the model's Storable.
#pragma once

#include "formats/storable.h"
#include "model/model.h"
#include "model/model_kit.h"

namespace CX
{

// Whether Save writes the help comments of the native format; the file commands' option.
extern bool write_with_comments;

template <class Parts>
class With_file_front : public Parts
{
public:
    explicit With_file_front(Model_kit& kit) : Parts(kit), storable_(kit.model()) {}

    // A name whose extension the format's writer would refuse ("MODEL.PDB") goes to Save as too.
    bool can_save() override
    {
        return storable_.is_named() && storable_.has_file() && storable_.file().can_write() &&
               storable_.file().name_fits();
    }
    bool save() override { return storable_.save(write_with_comments); }
    bool save_as(const Text& file_name, const Text& format) override
    {
        return storable_.save_as(file_name, format, nullptr, write_with_comments);
    }
    bool reopen(const Text& file_name, const Text& format) override { return storable_.reopen(file_name, format); }
    bool load(const Text& file_name, const Text& format, bool replace) override
    {
        return replace ? storable_.reopen(file_name, format) : storable_.load(file_name, format, false);
    }
    bool pull_on(const Text& file_name, const Text& format) override { return storable_.pull_on(file_name, format); }

private:
    Storable storable_;
};

} // namespace CX
