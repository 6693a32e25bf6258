// The monitors a user or a script asks for by a kind word ("distance", "lRMSD backbone",
// "dielectric permittivity (isotropic)" ...): the list of words and the factory that makes the
// monitor of a word for a model, attaches it to the model's kit and, when asked, copies it to
// every other model of the project. The monitor panel and the script layer both use it.
#pragma once

#include "core/text.h"

#include <functional>
#include <vector>

namespace CX
{

class Model;
class Monitor;
class Project;

// The kind words in the order the monitor panel lists them.
const std::vector<Text>& monitor_kind_words();

// The kinds whose atoms the user picks in the geometry panel.
enum class Geometry_pick { distance, angle, dihedral_angle };

// Opens the place where the user picks the atoms of a geometric monitor (the geometry panel
// registers it); for_all asks for the monitor on every model. Without a registered picker the
// user is told how to make the monitor.
void register_geometry_picker(std::function<void(Geometry_pick, bool for_all)> picker);

// The monitor of the kind word for the model, named "model" and appended to the model's kit
// monitors; null when the word names no kind, when the kind needs atoms picked first
// ("distance" without exactly two selected atoms, "angle", "torsion": the picker is opened),
// for "group temperature" without selected atoms (the user is told), or when the monitor
// cannot be made for the model. With for_all and a project, every other model
// of the project gets a copy (the distance monitor, whose atoms belong to one model, excepted);
// a model for which no copy can be made is reported and skipped.
Monitor* make_monitor_of_kind(Model& model, const Text& kind, bool for_all, Project* project);

} // namespace CX
