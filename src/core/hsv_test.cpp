// Conversions between HSV and RGB colours on known colours, there and back, and hue wrapping.
#include "core/hsv.h"
#include "testing/test.h"

#include <initializer_list>

namespace CX
{

namespace
{
// A table row of known colours: in goes to the conversion, out is what it must give, each in the
// order of the function's parameters.
struct Colour_row {
    double in[3];
    double out[3];
};
} // namespace

class HSV_test : public Test
{
public:
    HSV_test() : Test("correctness") {}

    void run() override
    {
        known_HSV_to_RGB();
        end_sub_test();
        known_RGB_to_HSV();
        end_sub_test();
        there_and_back();
        end_sub_test();
        hue_wraps();
        end_sub_test();
    }

private:
    void known_HSV_to_RGB()
    {
        // At value 0 or saturation 0 the hue must not matter, so hue 1 stands beside hue 0. The
        // full colours, 60 degrees apart, fall on the start of a sector, where f is 0.
        const Colour_row rows[] = {
            {{0, 0, 0}, {0, 0, 0}},         {{1, 0, 0}, {0, 0, 0}},         {{0, 1, 0}, {0, 0, 0}},
            {{0, 0, 1}, {1, 1, 1}},         {{1, 0, 1}, {1, 1, 1}},         {{0, 1, 1}, {1, 0, 0}},
            {{60, 1, 1}, {1, 1, 0}},        {{120, 1, 1}, {0, 1, 0}},       {{180, 1, 1}, {0, 1, 1}},
            {{240, 1, 1}, {0, 0, 1}},       {{300, 1, 1}, {1, 0, 1}},       {{0, 0.5, 1}, {1, 0.5, 0.5}},
            {{120, 0.5, 1}, {0.5, 1, 0.5}}, {{240, 0.5, 1}, {0.5, 0.5, 1}}, {{0, 1, 0.5}, {0.5, 0, 0}},
            {{120, 1, 0.5}, {0, 0.5, 0}},   {{240, 1, 0.5}, {0, 0, 0.5}},
        };
        for (const Colour_row& row : rows) {
            double r, g, b;
            HSV_to_RGB(row.in[0], row.in[1], row.in[2], &r, &g, &b);
            CX_CHECK_EQUAL(row.out[0], r, 1e-6);
            CX_CHECK_EQUAL(row.out[1], g, 1e-6);
            CX_CHECK_EQUAL(row.out[2], b, 1e-6);
        }
    }

    void known_RGB_to_HSV()
    {
        // Black and white expect the hue 0 of the early return. Yellow, cyan and magenta have two
        // equal largest channels, so two of the hue formulas run: (1, 0, 1) gives -1, then 5,
        // hence 300.
        const Colour_row rows[] = {
            {{0, 0, 0}, {0, 0, 0}},  {{1, 0, 0}, {0, 1, 1}},   {{0, 1, 0}, {120, 1, 1}}, {{0, 0, 1}, {240, 1, 1}},
            {{1, 1, 0}, {60, 1, 1}}, {{0, 1, 1}, {180, 1, 1}}, {{1, 0, 1}, {300, 1, 1}}, {{1, 1, 1}, {0, 0, 1}},
        };
        for (const Colour_row& row : rows) {
            double h, s, v;
            RGB_to_HSV(row.in[0], row.in[1], row.in[2], &h, &s, &v);
            CX_CHECK_EQUAL(row.out[0], h, 1e-6);
            CX_CHECK_EQUAL(row.out[1], s, 1e-6);
            CX_CHECK_EQUAL(row.out[2], v, 1e-6);
        }
    }

    void there_and_back()
    {
        // Neither colour sits on a sector edge: the first has hue 210, the second 30, so f is 0.5
        // and the mixed channels q and t are tested too.
        const double colours[2][3] = {{0.123, 0.456, 0.789}, {0.987, 0.654, 0.321}};
        for (const auto& colour : colours) {
            double h, s, v;
            RGB_to_HSV(colour[0], colour[1], colour[2], &h, &s, &v);
            double r = 0, g = 0, b = 0;
            HSV_to_RGB(h, s, v, &r, &g, &b);
            CX_CHECK_EQUAL(colour[0], r, 1e-6);
            CX_CHECK_EQUAL(colour[1], g, 1e-6);
            CX_CHECK_EQUAL(colour[2], b, 1e-6);
        }
    }

    void hue_wraps()
    {
        double r, g, b;
        HSV_to_RGB(72, 0.56, 0.32, &r, &g, &b);
        // One turn either way from 72: 432 - 360 and -288 + 360.
        for (double hue : {432.0, -288.0}) {
            double r2, g2, b2;
            HSV_to_RGB(hue, 0.56, 0.32, &r2, &g2, &b2);
            CX_CHECK_EQUAL(r, r2, 1e-6);
            CX_CHECK_EQUAL(g, g2, 1e-6);
            CX_CHECK_EQUAL(b, b2, 1e-6);
        }
    }
};

static HSV_test hsv_test;

// Hues that only rounding reaches, the 0 to 255 scale, and greys.
class HSV_limits_test : public Test
{
public:
    HSV_limits_test() : Test("correctness") {}

    void run() override
    {
        edges_of_the_hue_circle();
        end_sub_test();
        greys_and_byte_scale();
        end_sub_test();
    }

private:
    void check_rgb(double hue, double saturation, double value, double red, double green, double blue)
    {
        // No expected channel is negative, so a channel left unwritten fails its check.
        double r = -1, g = -1, b = -1;
        HSV_to_RGB(hue, saturation, value, &r, &g, &b);
        CX_CHECK_EQUAL(red, r, 1e-9);
        CX_CHECK_EQUAL(green, g, 1e-9);
        CX_CHECK_EQUAL(blue, b, 1e-9);
    }

    void edges_of_the_hue_circle()
    {
        // A hue just below 0 reduces to exactly 360 in double arithmetic: still red.
        check_rgb(-1e-14, 1, 1, 1, 0, 0);
        // floor(-120 / 360) is -1, which brings the hue to 240, pure blue.
        check_rgb(-120, 1, 1, 0, 0, 1);
        check_rgb(720, 1, 1, 1, 0, 0);
        // The hue falls 1e-6 short of 360, so f is 1 - 1e-6 / 60 and blue, the q of sector 5, is
        // 1e-8 / 0.6. That is about 1.7e-8, above the tolerance of 1e-9, so plain red would fail.
        check_rgb(359.999999, 1, 1, 1, 0, 1e-8 / 0.6);
    }

    void greys_and_byte_scale()
    {
        check_rgb(1, 0, 0.25, 0.25, 0.25, 0.25);
        // Below the grey threshold the channels equal the value; the sector formula would put p
        // 3.75e-7 lower, which the tolerance would not pass.
        check_rgb(200, 5e-7, 0.75, 0.75, 0.75, 0.75);
        double h, s, v;
        // The scale cancels out of hue and saturation and stays in the value.
        RGB_to_HSV(255, 0, 255, &h, &s, &v);
        CX_CHECK_EQUAL(300, h, 1e-9);
        CX_CHECK_EQUAL(1, s, 1e-9);
        CX_CHECK_EQUAL(255, v, 1e-9);
        RGB_to_HSV(255, 255, 255, &h, &s, &v);
        CX_CHECK_EQUAL(0, h, 1e-9);
        CX_CHECK_EQUAL(0, s, 1e-9);
        CX_CHECK_EQUAL(255, v, 1e-9);
    }
};

static HSV_limits_test limits_instance;

} // namespace CX
