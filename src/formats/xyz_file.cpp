/*
 * Reads and writes a model as XYZ text, on top of the line and word tools of text_lines. Reading
 * goes strictly downwards: the count, the comment line with an optional box, then exactly count
 * atom lines, each added to the model once it has been checked whole. Writing builds the same
 * layout in a Line_sink and commits it with finish at the end. An atom line has room for a
 * velocity or a charge, and write and left_out agree that the velocity wins.
 */
#include "formats/xyz_file.h"

#include "formats/text_lines.h"
#include "model/atom.h"
#include "model/atom_kit.h"
#include "model/model.h"

#include <string>

namespace CX
{

namespace
{

// Words is taken by value, so the caller's position does not move. Words other than "BOX:" are
// passed over, which lets "frame 1 BOX: 20 20 30" work.
void read_box(Words words, Model_file& file, const Line_source& lines)
{
    std::string_view word;
    while (words.word(word)) {
        if (word != "BOX:")
            continue;
        double a = 0, b = 0, c = 0;
        if (!words.number(a) || !words.number(b) || !words.number(c))
            throw lines.broken("BOX: should be followed by the three edge lengths of the box.");
        try {
            file.set_box(a, b, c);
        } catch (const Text& reason) {
            // set_box gives a bare reason; here it gains the file name and line number.
            throw lines.broken(reason);
        }
    }
}

const char* const atom_line_form = "An atom line should be: <element> <x> <y> <z> [charge | vx vy vz] [comment]";

// Why the coordinate that comes next on the line cannot be read.
Text coordinate_problem(char axis, Words words)
{
    // The failed number() left the bad word in place, so it can be taken here for the message. "C
    // 0 zero 0" gives "The y coordinate 'zero' is not a number."
    std::string_view found;
    const Text coordinate = Text("The ") + Text(std::string(1, axis).c_str()) + " coordinate";
    if (!words.word(found))
        return coordinate + " is missing.";
    return coordinate + " '" + text_of(found) + "' is not " +
           (is_unusable_number(found) ? "a finite number." : "a number.");
}

} // namespace

Xyz_file::Xyz_file(Model* model) : Model_file(model)
{
    add_extension("xyz");
    add_extension("xmol");
}

const Text& Xyz_file::format_name() const
{
    static const Text name = "XYZ";
    return name;
}

bool Xyz_file::element_of(const Text& symbol, Element& element)
{
    std::string s = symbol.c_str();
    // The longest candidate goes first, so "Cl" is not cut down to "C". "Fe2" matches by its first
    // two characters and "H12" by its first. An empty symbol gives false, and element is set only
    // on success.
    for (std::string candidate : {s, s.substr(0, 2), s.substr(0, 1)})
        if (!candidate.empty() && Element::is_element(candidate.c_str())) {
            element = Element(candidate.c_str());
            return true;
        }
    return false;
}

void Xyz_file::read(const Text& file_name)
{
    Line_source lines(file_name);
    std::string_view line;
    int count = 0;
    if (!lines.next(line) || !Words(line).integer(count))
        throw lines.broken_at(1, "The first line should hold the number of atoms.");
    if (count <= 0)
        throw lines.broken_at(1, Text("The number of atoms should be above 0, not ") + Text(count) + ".");
    if (!lines.next(line))
        throw lines.broken_at(2, "The comment line is missing.");
    read_box(Words(line), *this, lines);
    for (int i = 0; i < count; ++i) {
        if (!lines.next(line))
            throw lines.broken_at(i + 3, Text("The file ends before atom ") + Text(i + 1) + " of " + Text(count) + ".");
        Words words(line);
        Text symbol;
        double position[3];
        if (!words.word(symbol))
            throw lines.broken(atom_line_form);
        for (int k = 0; k < 3; ++k)
            if (!words.number(position[k]))
                throw lines.broken(coordinate_problem("xyz"[k], words) + "\n" + atom_line_form);
        const double x = position[0], y = position[1], z = position[2];
        Element element;
        if (!element_of(symbol, element))
            throw lines.broken(Text("'") + symbol + "' is not an element symbol.");
        double extra[3];
        int extras = 0;
        // Stops at the first word that is not a number and leaves it in place, so a comment may
        // follow the coordinates directly.
        while (extras < 3 && words.number(extra[extras]))
            ++extras;
        std::string_view next;
        // Without this test a value such as "1e999" would pass silently as the start of a comment.
        if (Words(words.rest()).word(next) && is_unusable_number(next))
            throw lines.broken(Text("'") + text_of(next) + "' is not a finite number.");
        Atom* atom = add_atom(element);
        atom->set_position_raw(x, y, z);
        // extras is tested first because extra[0] is unset when no number followed. A first value
        // of 1e9 leaves the atom with neither charge nor velocity.
        if (extras == 0 || extra[0] == 1e9)
            continue;
        // Only three numbers make a velocity. With one or two the first is the charge and a second
        // is ignored: "0.25 7" gives 0.25.
        if (extras == 3)
            atom->kit().set_velocity(extra[0], extra[1], extra[2]);
        else
            atom->set_charge(extra[0]);
    }
}

std::vector<Text> Xyz_file::left_out() const
{
    std::vector<Text> lost = Model_file::left_out();
    const Model& m = model();
    for (int i = 0; i < m.atom_count(); ++i)
        if (m.atom(i).charge(m.kit().atom_settings) != 0 && m.atom(i).kit().velocity().squared_length() > 0) {
            // One entry stands for all such atoms, so the search ends at the first.
            lost.push_back("the charges of the atoms that move");
            break;
        }
    return lost;
}

void Xyz_file::write(bool with_comments)
{
    check_file_name();
    Line_sink out(file_name());
    const Model& m = model();
    out.line(Text(m.atom_count()));
    // This line is written even when it stays empty, because the reader takes the second line as
    // the comment and expects atoms from the third.
    Text second;
    const Boundary_conditions& conditions = m.kit().boundary_conditions();
    if (conditions.is_box()) {
        const Box& box = conditions.box();
        second += Text(" BOX:  ") + general(box.a_length(), 6) + "  " + general(box.b_length(), 6) + "  " +
                  general(box.c_length(), 6) + " ";
    }
    // These headings share the line with the box, which does no harm on reading, since read_box
    // skips words it does not know.
    if (with_comments)
        second += Text("<Element> <X> ") + right("<Y>", 12) + " " + right("<Z>", 12) + " " + right("[Charge]", 14) +
                  " [Comment] ";
    out.line(second);
    for (int i = 0; i < m.atom_count(); ++i) {
        const Atom& atom = m.atom(i);
        // Columns are padded but never cut, and a space follows each value, so wide numbers still
        // read as separate words.
        Text row = right(atom.element().symbol(), 5) + " ";
        for (double value : {atom.x(), atom.y(), atom.z()})
            row += right(fixed(value, 6), 12) + " ";
        const Vector_3D_impl& v = atom.kit().velocity();
        // One component other than 0 is enough to write all three, since the reader needs three
        // numbers to see a velocity.
        if (v.x() != 0 || v.y() != 0 || v.z() != 0) {
            for (double value : {v.x(), v.y(), v.z()})
                row += right(fixed(value, 8), 15) + " ";
        } else if (const double charge = atom.charge(m.kit().atom_settings); charge != 0) {
            row += right(fixed(charge, 5), 8) + " ";
        }
        const std::string comment = atom.comment().c_str();
        if (comment.find_first_of(" \t\n") != std::string::npos)
            row += atom.comment();
        else if (with_comments && atom.kit().has_mm_type())
            row += atom.kit().mm_type();
        else if (with_comments && atom.kit().has_fine_type())
            row += atom.kit().fine_type();
        out.line(row);
    }
    // Until this call the file on disk is as it was.
    out.finish();
}

} // namespace CX
