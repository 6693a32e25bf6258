// One writer per monitor output file: a monitor claims its file when its run starts, and a file
// that another living monitor holds is given a numbered name instead, so two monitors (of two
// models, or of a model's two simulators) never write into one file.
#pragma once

#include "core/text.h"

namespace CX
{

class Output_file_claim
{
public:
    Output_file_claim() = default;
    Output_file_claim(const Output_file_claim&) = delete;
    Output_file_claim& operator=(const Output_file_claim&) = delete;
    ~Output_file_claim() { release(); }

    // Releases the file held and claims report prefix + file name, or the first free name
    // "<stem>_2<extension>", "<stem>_3<extension>" ... (logged) when another claim holds it.
    // Returns the path claimed.
    const Text& claim(const Text& file_name);
    void release();
    bool is_claimed() const { return path_.size() > 0; }
    // The path held; empty before the first claim.
    const Text& path() const { return path_; }

private:
    Text path_;
};

} // namespace CX
