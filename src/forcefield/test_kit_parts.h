// Test support: models with the force-field parts of a kit and no simulators or
// file front, made while a Test_model_factory lives.
#pragma once

#include "core/dbc.h"
#include "forcefield/force_field_parts.h"
#include "model/model.h"

namespace CX
{

class Test_kit_parts : public Force_field_parts
{
public:
    using Force_field_parts::Force_field_parts;

    // The kit only records the simulator's address; force-field tests run none.
    MD_simulator_impl& md_simulator() override { return *reinterpret_cast<MD_simulator_impl*>(&no_simulator_); }
    MD_simulator_impl& second_simulator() override { return md_simulator(); }
    Model_as_md_subject* new_md_subject() override { CX_FLAW("Fix me"); }
    bool save() override { CX_FLAW("Fix me"); }
    bool save_as(const Text&, const Text&) override { CX_FLAW("Fix me"); }
    bool reopen(const Text&, const Text&) override { CX_FLAW("Fix me"); }
    bool load(const Text&, const Text&, bool) override { CX_FLAW("Fix me"); }
    bool pull_on(const Text&, const Text&) override { CX_FLAW("Fix me"); }

private:
    alignas(16) char no_simulator_[16] = {};
};

// Registers the test parts for the models made during its life.
class Test_model_factory : public Kit_parts_factory
{
public:
    static void install() { register_kit_parts_factory(new Test_model_factory); }
    static void remove() { register_kit_parts_factory(nullptr); }
    Kit_parts* new_parts(Model_kit& kit) override { return new Test_kit_parts(kit); }
};

struct Test_models {
    Test_models() { Test_model_factory::install(); }
    ~Test_models() { Test_model_factory::remove(); }
    Test_models(const Test_models&) = delete;
    Test_models& operator=(const Test_models&) = delete;
};

} // namespace CX
