// The NWChem input writer.
#include "quantum/nwchem_input.h"

#include "model/model.h"
#include "quantum/quantum_model.h"
#include "quantum/quantum_text.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace CX
{

namespace
{

// The method needs the tensor contraction engine.
bool is_tce(const Nwchem_options& options)
{
    // contains looks for a part of the name, so "CCSDT" here also catches longer names such as
    // "CCSDT(2)_Q".
    static const char* const methods[] = {"MP3",       "MP4",        "CCSDT",         "CCSD(2)",
                                          "CCSD(2)_T", "CCSDT(2)_Q", "CR-CCSD(T)",    "CR-CCSD[T]",
                                          "LR-CCSD",   "LR-CCSD(T)", "LR-CCSD(TQ)-1", "CC2"};
    for (const char* method : methods)
        if (contains(options.method, method))
            return true;
    // Plain CCSD and CCSD(T) come here only with UHF; without it they go to the CCSD block of
    // correlated_method.
    return contains(options.method, "CCSD") && options.UHF;
}

// Keeps the pseudo-atom X out of the ecp blocks.
bool is_real_element(int row) { return row >= 1 && row <= 118; }

// Each block method appends to out_, which is not cleared, so one writer serves for one call of
// text(). It keeps references to the model and the options; both must outlive it.
class Nwchem_writer
{
public:
    // Choices compare the raw options_.method, while text that goes into the file comes from the
    // cleaned method_ and basis_. Keep the two apart: a raw name written out could bring its own
    // line breaks.
    Nwchem_writer(const Model& model, const Nwchem_options& options)
        : model_(model), options_(options), method_(input_safe(options.method)), basis_(input_safe(options.basis)),
          tce_(is_tce(options))
    {
        // Frozen atoms count only in an optimisation. For other run types frozen_ stays empty, and
        // geometry() then writes its usual header. Numbers start at 1, as NWChem counts atoms:
        // index 2 becomes 3.
        if (options.run_type == "Optimize")
            for (int i : frozen_atoms(model))
                frozen_.push_back(i + 1);
    }

    // NWChem carries out a task when it meets it, with the settings read so far, so task() has to
    // come after the blocks it depends on.
    std::string text()
    {
        head();
        geometry();
        basis();
        scf();
        if (options_.method == "DFT")
            dft();
        if (options_.COSMO)
            lines({"cosmo ", " dielec " + std::string(Text(options_.dielectric).c_str()), "end ", ""});
        electrostatics_and_properties();
        if (options_.run_type == "Optimize")
            driver();
        // Matches DIRECT_MP2 as well as MP2. The null entry drops the " tight " line for Fast
        // accuracy.
        if (contains(options_.method, "MP2"))
            lines({"mp2 ", options_.accuracy != "Fast" ? " tight " : nullptr, " freeze atomic ", "end ", ""});
        correlated_method();
        task();
        lines({"", ""});
        return out_;
    }

private:
    void line(const std::string& text) { out_ += text + "\n"; }
    // Null writes nothing, not even an empty line, which lets a list hold optional lines; ""
    // writes an empty line.
    void line(const char* text)
    {
        if (text != nullptr)
            line(std::string(text));
    }
    // Chosen as soon as one entry is a std::string. Such a list must not hold null, since a
    // std::string cannot be built from it; optional lines belong in the other overload.
    void lines(std::initializer_list<std::string> texts)
    {
        for (const std::string& text : texts)
            line(text);
    }
    void lines(std::initializer_list<const char*> texts)
    {
        for (const char* text : texts)
            line(text);
    }
    static std::string number(double value) { return Text(value).c_str(); }

    // Decides whether the charge fit's property block asks for the Mulliken analysis.
    bool has_X() const
    {
        const Element X("X");
        for (int i = 0; i < model_.atom_count(); ++i)
            if (model_.atom(i).element() == X)
                return true;
        return false;
    }

    void head()
    {
        line("echo");
        line("start nw");
        // The three texts inside the quotes are all cleaned, so the two quotes written here stay
        // the only ones on the line.
        line("title \"" + std::string(input_safe(model_.kit().file_name()).c_str()) + " " + basis_.c_str() + " " +
             input_safe(options_.page).c_str() + "\"");
        // NWChem reads from # to the end of the line as a comment, so only the last of the three
        // memory lines takes effect.
        lines({"", "#memory stack 910 mb  heap 75 mb global 455 mb", "#memory stack 440 mb  heap 100 mb global 900 mb",
               "memory stack 460 mb  heap 80 mb global 900 mb", ""});
        line("charge " + std::string(Text(options_.charge).c_str()));
        line("");
    }

    void geometry()
    {
        // The place of the # decides which words count: with frozen atoms noautoz is active, so
        // NWChem builds no internal coordinates and the atoms can be held by constraints;
        // otherwise both words are commented out.
        line(frozen_.empty() ? "geometry    # noautoz noautosym" : "geometry    noautoz # noautosym");
        // Only a two-atom input for the contraction engine gets a symmetry that NWChem reads, and
        // it is c1 for like and unlike atoms. The d2h after the # and the other two lines are
        // comments.
        if (!tce_)
            line(" #symmetry d2h ");
        else if (model_.atom_count() == 2)
            line(model_.atom(0).element() == model_.atom(1).element() ? " symmetry c1 # d2h " : " symmetry c1 ");
        else
            line("# symmetry c1 # cn c2v cnh sn d2 d2h ");
        out_ += nwchem_geometry_text(model_).c_str();
        lines({"end ", ""});
    }

    void basis()
    {
        // The kind is asked with the raw name, the library lines use the cleaned one.
        line("basis " + std::string(nwchem_basis_kind(options_.basis).c_str()));
        if (contains(basis_, "wtbs"))
            lines({" H library MINI_(Scaled)", " * library wtbs  except H"});
        else
            line(" * library " + std::string(basis_.c_str()));
        line("end ");
        // The ecp block stands beside the basis block, not within it, hence after its end.
        core_potentials();
        line("");
    }

    void core_potentials()
    {
        // The def2 test comes first, so a def2 set with SBKJC takes the sorted list. A set that is
        // neither def2 nor crenbl_ecp gets core potentials only with SBKJC.
        if (contains(basis_, "def2-"))
            def2_core_potentials();
        else if (contains(basis_, "crenbl_ecp"))
            core_potential_block(options_.SBKJC ? " library sbkjc_ecp " : " library crenbl_ecp ");
        else if (options_.SBKJC)
            core_potential_block(" library sbkjc_ecp ");
    }

    // The def2 sets carry core potentials for the heavy elements (from rubidium on), or for all
    // but hydrogen and helium with SBKJC; ordered by atomic number.
    void def2_core_potentials()
    {
        // Bromine, 35, gets no potential from def2 but gets one with SBKJC; iodine, 53, gets one
        // either way.
        const int first_row = options_.SBKJC ? 3 : 37;
        // The map sorts by atomic number and keeps one entry for an element that occurs several
        // times.
        std::map<int, std::string> elements;
        for (int i = 0; i < model_.atom_count(); ++i) {
            const Element element = model_.atom(i).element();
            const int row = element_row(element);
            if (is_real_element(row) && row >= first_row)
                elements[row] = element.symbol();
        }
        // No heavy element, no ecp block; core_potential_block writes its block even when empty.
        if (elements.empty())
            return;
        line("ecp ");
        for (const auto& [row, symbol] : elements)
            line(" " + symbol + (options_.SBKJC ? " library sbkjc_ecp " : " library def2-ecp "));
        line("end ");
    }

    // Every element from lithium on, in the order of its first atom.
    void core_potential_block(const char* library)
    {
        line("ecp ");
        std::set<int> written;
        for (int i = 0; i < model_.atom_count(); ++i) {
            const Element element = model_.atom(i).element();
            const int row = element_row(element);
            // insert reports true only the first time a row is seen: atoms I, C, X, C give one
            // line for I, then one for C.
            if (is_real_element(row) && row >= 3 && written.insert(row).second)
                line(" " + std::string(element.symbol()) + library);
        }
        line("end ");
    }

    const char* max_iterations() const { return options_.accuracy == "Accurate" ? " maxiter 1000 " : " maxiter 200 "; }

    void scf()
    {
        line("scf ");
        if (options_.open != 0)
            line(" nopen " + std::string(Text(options_.open).c_str()));
        if (options_.UHF)
            line(" UHF ");
        lines({max_iterations(), "end ", ""});
    }

    void dft()
    {
        line("dft ");
        line(max_iterations());
        // The multiplicity is one more than the number of unpaired electrons: 2 open gives mult 3.
        if (options_.open != 0)
            line(" mult " + std::string(Text(options_.open + 1).c_str()));
        if (options_.UHF)
            line(" odft ");
        // This functional is spelled out by its parts, with an MP2 share of 0.27, instead of being
        // written by name.
        if (options_.functional == "B2-PLYP")
            lines({" xc HFexch 0.53 becke88 0.47 lyp 0.73 mp2 0.27", " dftmp2 semidirect", " direct",
                   " convergence energy 1e-8", " iterations 200"});
        else
            lines({" cgmin ", " xc " + std::string(input_safe(options_.functional).c_str())});
        if (options_.D3 && nwchem_D3_applicable(options_.functional))
            line(" disp vdw 3 ");
        // Other accuracies, such as Fast, get neither line from here.
        if (options_.accuracy == "Normal")
            lines({" grid fine ", " convergence energy 1d-7  density 1e-6  gradient 5e-5 "});
        else if (options_.accuracy == "Accurate")
            lines({" grid fine # xfine ", " convergence energy 1d-8  density 1e-7  gradient 5e-6 "});
        lines({"end ", ""});
    }

    // Hydrogens on a carbon with four neighbours: their fitted charges are held at zero.
    std::vector<int> zero_hydrogens() const
    {
        std::vector<int> numbers;
        for (int i = 0; i < model_.atom_count(); ++i) {
            const Atom& atom = model_.atom(i);
            // The count is tested before bound(0), so a hydrogen without a bond is passed over.
            if (atom.element() == 1 && atom.bound_count() > 0 && atom.bound(0).element() == 6 &&
                atom.bound(0).bound_count() == 4)
                numbers.push_back(i + 1);
        }
        return numbers;
    }

    void electrostatics_and_properties()
    {
        if (options_.run_type == "Electrostatics") {
            // The lengths are divided by ten, a probe of 0.55 becoming 0.055; factor is not a
            // length and is written as it is.
            lines({"esp ", " recalculate ", " probe   " + number(options_.probe / 10),
                   " range   " + number(options_.range / 10), " factor  " + number(options_.factor),
                   " spacing " + number(options_.spacing / 10)});
            if (options_.restrain)
                line(options_.harmonic ? " restrain harmonic " + number(options_.harmonic_strength)
                                       : " restrain hyperbolic " + number(options_.hyperbolic_strength));
            if (options_.zero_H) {
                const std::vector<int> hydrogens = zero_hydrogens();
                for (int n : hydrogens)
                    line(" constrain 0.  " + std::to_string(n) + " ");
                if (!hydrogens.empty())
                    line("");
            }
            lines({"end ", "", "property "});
            if (!has_X())
                line(" mulliken ");
            lines({" nbofile  ", " dipole ", " quadrupole ", " octupole ", "end ", ""});
        } else if (options_.method == "DFT")
            lines({"property ", " mulliken ", " nbofile  ", "end ", ""});
    }

    void driver()
    {
        const bool accurate = options_.accuracy == "Accurate";
        line("driver ");
        if (accurate)
            line(" lbfgs ");
        // The gradient is a text from the options; number_characters keeps only what can stand in
        // a number, so it cannot end the line.
        lines({" clear ", " " + std::string(nwchem_convergence_keyword(options_).c_str()),
               " eprec   " + std::string(number_characters(options_.gradient).c_str()),
               " maxiter " + std::to_string(options_.max_steps)});
        if (accurate)
            line("# trust 0.03 ");
        lines({"end ", ""});
        if (frozen_.empty())
            return;
        std::string fixed = " fix atom ";
        for (int n : frozen_)
            fixed += std::to_string(n) + " ";
        lines({"constraints ", fixed, "end ", ""});
    }

    void correlated_method()
    {
        if (tce_) {
            // The method's name serves as the TCE keyword, except for the two names replaced
            // below.
            std::string method = " " + std::string(method_.c_str());
            if (options_.method == "CCSD+T(CCSD)")
                method = " CCSD[T]";
            else if (options_.method == "MP4" && !options_.UHF)
                method = " mbpt4sdq(t)";
            lines({"TCE ", method, " freeze atomic ", " #THRESH  10e-6 ", " maxiter 500 ", "end ", ""});
        } else if (contains(options_.method, "CCSD"))
            lines({"CCSD ", " freeze atomic ", " maxiter 50 ", " #THRESH  10e-6 ", "end ", ""});
        else if (contains(options_.method, "MCSCF"))
            lines({"MCSCF ", " ACTELEC 2 ", " ACTIVE  2 ", " MULTIPLICITY " + std::to_string(options_.open + 1),
                   " maxiter 1000 ", "#   vectors swap beta 4 5 swap alpha 5 6 ", "end ", ""});
    }

    void task()
    {
        const std::string operation = nwchem_operation_keyword(options_).c_str();
        const std::string method = method_.c_str();
        if (options_.run_type == "Electrostatics") {
            // The MP2 gradient leaves its natural orbitals in nw.mp2nos, and the set line makes
            // the fit use them. The nw is the name given by "start nw" in head(), so the two must
            // change together.
            if (options_.method == "MP2" || options_.method == "DIRECT_MP2")
                lines({"task MP2 gradient", "set \"esp:input vectors\" nw.mp2nos", "task esp"});
            else
                lines({"task " + method + " " + operation, std::string("task esp")});
        } else if (tce_)
            line("task TCE " + operation);
        else
            line("task " + method + " " + operation);
    }

    const Model& model_;
    const Nwchem_options& options_;
    const Text method_;
    const Text basis_;
    const bool tce_;
    std::vector<int> frozen_;
    std::string out_;
};

} // namespace

Text nwchem_geometry_text(const Model& model) { return atom_lines(model, 1); }

Text nwchem_input(const Model& model, const Nwchem_options& options)
{
    return Nwchem_writer(model, options).text().c_str();
}

} // namespace CX
