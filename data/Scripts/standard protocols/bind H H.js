// Binds two molecules of the current model through their selected hydrogen atoms: the second
// molecule is turned and moved so that its atom that carried the hydrogen takes the place of
// the first hydrogen, both hydrogens are erased and a single bond joins the two atoms.
var model = project.current_model();

function selected_hydrogens() {
    var found = [];
    for (var i = 0; i < model.atom_count(); ++i) {
        var atom = model.atom(i);
        if (atom.is_selected() && atom.element() == "H")
            found.push(atom);
    }
    return found;
}

// The atoms bound to the atom directly or through others.
function connected(atom) {
    var found = [atom];
    for (var k = 0; k < found.length; ++k)
        for (var i = 0; i < found[k].bound_count(); ++i) {
            var next = found[k].bound_atom(i);
            if (!found.some(function (known) { return known.is(next); }))
                found.push(next);
        }
    return found;
}

function index_of(atom) {
    for (var i = 0; i < model.atom_count(); ++i)
        if (model.atom(i).is(atom))
            return i;
    return -1;
}

function vector(from, to) { return [to.x() - from.x(), to.y() - from.y(), to.z() - from.z()]; }
function length(v) { return Math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
function unit(v) { var l = length(v); return [v[0] / l, v[1] / l, v[2] / l]; }
function cross(a, b) { return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]; }
function dot(a, b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The point p turned by the angle about the unit axis through the centre (Rodrigues' formula).
function turned(p, axis, centre, angle) {
    var v = [p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]];
    var c = Math.cos(angle), s = Math.sin(angle), k = dot(axis, v) * (1 - c), w = cross(axis, v);
    return [centre[0] + v[0] * c + w[0] * s + axis[0] * k, centre[1] + v[1] * c + w[1] * s + axis[1] * k,
            centre[2] + v[2] * c + w[2] * s + axis[2] * k];
}

var hydrogens = selected_hydrogens();
if (hydrogens.length != 2)
    throw new Error("Select exactly two hydrogen atoms, one in each of the molecules to bind.");
var h1 = hydrogens[0], h2 = hydrogens[1];
if (h1.bound_count() != 1 || h2.bound_count() != 1)
    throw new Error("Each selected hydrogen atom must be bound to exactly one atom.");
var a1 = h1.bound_atom(0), a2 = h2.bound_atom(0);
var second = connected(h2);
if (second.some(function (atom) { return atom.is(h1); }))
    throw new Error("The two hydrogen atoms must belong to two different molecules.");

// Turn the second molecule about its bonding atom so that its hydrogen points at the first
// molecule's bonding atom, then move its bonding atom to where the first hydrogen is.
var from = unit(vector(a2, h2)), to = unit(vector(h1, a1));
var axis = cross(from, to);
if (length(axis) < 1e-9)
    axis = Math.abs(from[0]) < 0.9 ? cross(from, [1, 0, 0]) : cross(from, [0, 1, 0]);
axis = unit(axis);
var angle = Math.atan2(length(cross(from, to)), dot(from, to));
var centre = [a2.x(), a2.y(), a2.z()];
var shift = vector(a2, h1);
second.forEach(function (atom) {
    var p = turned([atom.x(), atom.y(), atom.z()], axis, centre, angle);
    atom.set_x(p[0] + shift[0]);
    atom.set_y(p[1] + shift[1]);
    atom.set_z(p[2] + shift[2]);
});

var erase = model.erase();
erase.add(h1);
erase.add(h2);
erase.execute();
model.build().new_bond(a1, a2, "Single");
model.geometry().set_distance(index_of(a1), index_of(a2), 1.53);
model.clear_selection();
