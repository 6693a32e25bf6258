/*
 * Draws spheres, cylinders and line segments on the CPU into three per-pixel buffers: window
 * depth, surface (normal and eye z) and paint in half floats. The draw call first turns the chosen
 * items into jobs in eye or pixel space, each with a box of pixels and a least depth, then sorts
 * the jobs into bands of rows, then lets the thread team draw the bands. A band's rows belong to
 * one task, so pixels are written without locks. Within a band the solids come before the lines,
 * because the solids' step also clears the depths. Pixels go through one strict depth test, and
 * the boxes and least depths only spare ray casts that could not win.
 */
#include "view/software_surfaces.h"

#include "core/thread_team.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>

namespace CX
{

namespace
{

// Rows per band: a task of the team draws one band.
constexpr int band_rows = 16;
// How far rounding may move the edge of an item's box, pixels.
constexpr float margin = 0.05f;

// Four floats, with GCC's vector operators.
using F4 = __m128;

// The first count floats (1 to 3), the others 0.
F4 partial(const float* f, int count)
{
    // The zeros matter only as harmless filler: each_four's lane mask leaves out the lanes past
    // the row's end, so their depths never decide a pixel.
    alignas(16) float lanes[4] = {};
    std::copy(f, f + count, lanes);
    return _mm_load_ps(lanes);
}

struct Vec {
    float x, y, z;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Needs a vector of nonzero length; draw_band passes the offset from a cylinder's axis to its
// side, about a radius long.
Vec normalize(Vec a) { return a * (1 / std::sqrt(dot(a, a))); }
Vec vec(const float* v) { return {v[0], v[1], v[2]}; }

// Four vectors, one a lane.
struct V4 {
    F4 x, y, z;

    static V4 all(Vec v) { return {_mm_set1_ps(v.x), _mm_set1_ps(v.y), _mm_set1_ps(v.z)}; }
    Vec lane(int k) const
    {
        // Goes through memory, so draw_band calls it only for lanes that have won their pixel.
        alignas(16) float lanes[3][4];
        _mm_store_ps(lanes[0], x);
        _mm_store_ps(lanes[1], y);
        _mm_store_ps(lanes[2], z);
        return {lanes[0][k], lanes[1][k], lanes[2][k]};
    }
};

V4 operator+(const V4& a, const V4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V4 operator-(const V4& a, const V4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V4 operator*(const V4& a, F4 s) { return {a.x * s, a.y * s, a.z * s}; }
F4 dot(const V4& a, const V4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Per lane, a where the mask is set, else b.
F4 select(F4 mask, F4 a, F4 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

// Rounded to the nearest half float, ties to even, as colours are kept (no infinities or NaNs).
std::uint16_t half_of(float f)
{
    // Works on the bits of the float: the sign is moved down to bit 15, and the magnitude alone
    // then takes one of three ways by its size.
    std::uint32_t x = std::bit_cast<std::uint32_t>(f);
    const auto sign = static_cast<std::uint16_t>((x >> 16) & 0x8000);
    x &= 0x7fffffff;
    // 0x47800000 is 65536, beyond the range of halves; such magnitudes, with infinities and NaNs,
    // become 0x7bff, which is 65504, the largest finite half.
    if (x >= 0x47800000)
        return sign | 0x7bff;
    // Below 2^-14 a half is subnormal and counts in units of 2^-24, so scaling by 2^24 and
    // rounding gives its bits directly. Rounding up to 1024 gives 0x400, which is rightly the
    // smallest normal half.
    if (x < 0x38800000)
        return sign | static_cast<std::uint16_t>(std::nearbyint(std::bit_cast<float>(x) * 16777216.0f));
    // Modulo 2^32 this takes 112 from the exponent, the difference of the biases 127 and 15, and
    // adds 0xfff, or 0x1000 if the last kept bit is odd, so that dropping 13 bits rounds ties to
    // even. For 1.0, 0x3f800000 becomes 0x07800fff, and the shift gives 0x3c00.
    x += 0xc8000fffu + ((x >> 13) & 1);
    return sign | static_cast<std::uint16_t>(x >> 13);
}

std::array<std::uint16_t, 4> paint_of(const Rgba& c)
{
    // 0x3c00 is 1.0 as a half: the fourth component is opaque whatever the item's colour says.
    return {half_of(c.red), half_of(c.green), half_of(c.blue), 0x3c00};
}

// A pixel centre on an edge of the segment's rectangle counts as the rasteriser counts it, on
// the left and bottom edges only; n is the edge's outward normal.
bool within(float distance, float limit, float nx, float ny)
{
    // The exact comparison is meant: of two rectangles that share an edge, just one takes a pixel
    // centre lying on it, since their outward normals there are opposite.
    return distance < limit || (distance == limit && (ny < 0 || (ny == 0 && nx < 0)));
}

// Both corners are inclusive. A box with x0 > x1 or y0 > y1 is empty, which is how an item off the
// screen comes out.
struct Box_pixels {
    int x0, y0, x1, y1;
};

// The view's transforms as the shaders compute them, in single precision.
class Eye
{
public:
    // Keeps a reference, so the view must outlive the Eye. Only the projection's two diagonal
    // scales enter the pixel mapping, which therefore holds for a view symmetric about its axis.
    explicit Eye(const Software_view& view) : view_(view)
    {
        const float x = view.projection[0] * 0.5f * static_cast<float>(view.width);
        const float y = view.projection[5] * 0.5f * static_cast<float>(view.height);
        scales_ = _mm_setr_ps(x, x, y, y);
        centres_ = _mm_setr_ps(0.5f * static_cast<float>(view.width), 0.5f * static_cast<float>(view.width),
                               0.5f * static_cast<float>(view.height), 0.5f * static_cast<float>(view.height));
    }

    Vec point(const Vec3f& p) const
    {
        // The matrix is stored by columns, with the translation in elements 12 to 14; its last row
        // is taken to be 0, 0, 0, 1, so there is no division by w.
        const float* m = view_.model_view.data();
        Vec e;
        float* out[3] = {&e.x, &e.y, &e.z};
        for (int j = 0; j < 3; ++j)
            *out[j] = m[j] * p.x + m[4 + j] * p.y + m[8 + j] * p.z + m[12 + j];
        return e;
    }

    // The window depth of a point at eye z.
    float depth(float z) const { return (-view_.projection[10] - view_.projection[14] / z) * 0.5f + 0.5f; }

    // The least window depth of a surface whose nearest point lies at eye z, with room for
    // the rounding of its ray casts.
    float front(float z) const { return depth(z - 1e-5f * z); }

    // The pixels whose centres may see a sphere wholly in front of the eye, with room for
    // rounding; the box of the shaders' points (M. Mara and M. McGuire, JCGT 2(2), 2013).
    Box_pixels box(Vec c, float r) const;

private:
    const Software_view& view_;
    // From normalised device coordinates to pixels, in the lanes of a box.
    F4 scales_, centres_;
};

Box_pixels Eye::box(Vec c, float r) const
{
    // The lanes: least and greatest x, least and greatest y.
    const float w = -c.z;
    // One formula serves all four edges: the x lanes see the sphere in the plane of x and depth,
    // the y lanes in that of y and depth, and side picks the tangent line.
    const F4 along = _mm_setr_ps(c.x, c.x, c.y, c.y), side = _mm_setr_ps(-1, 1, -1, 1);
    const F4 wide = _mm_set1_ps(w), radius = _mm_set1_ps(r);
    // The length of the tangent from the eye to the sphere's circle in that plane. The maximum
    // with 0 keeps rounding from giving the root of a negative number.
    const F4 t = _mm_sqrt_ps(_mm_max_ps(along * along + wide * wide - radius * radius, _mm_setzero_ps()));
    // The slope of the tangent line, then its pixel position. With the centre on the axis at
    // distance 5 and radius 3, t is 4 and the slopes are 15 / 20 = 0.75 and -0.75, wider than the
    // 3 / 5 of the sphere's middle.
    const F4 pixel = (along * t + side * radius * wide) / (wide * t - side * along * radius) * scales_ + centres_;
    alignas(16) float edges[4];
    _mm_store_ps(edges, pixel);
    // Pixel x has its centre at x + 0.5, so an edge at 10.3 gives ceil(9.75) = 10. Clamping to
    // size, not size - 1, leaves a box beyond the right or upper border empty.
    const auto low = [&](int k, int size) {
        return std::clamp(static_cast<int>(std::ceil(edges[k] - 0.5f - margin)), 0, size);
    };
    // The lower clamp of -1 leaves a box before the first column or row empty. The different
    // clamps also let a cylinder's two end boxes, off opposite borders, join to one that spans the
    // screen.
    const auto high = [&](int k, int size) {
        return std::clamp(static_cast<int>(std::floor(edges[k] - 0.5f + margin)), -1, size - 1);
    };
    return {low(0, view_.width), low(2, view_.height), high(1, view_.width), high(3, view_.height)};
}

} // namespace

void Software_surfaces::draw(const Scene_primitives& primitives, const std::vector<std::uint32_t>& spheres,
                             const std::vector<std::uint32_t>& cylinders, const std::vector<std::uint32_t>& lines,
                             const Software_view& view)
{
    view_ = view;
    const std::size_t pixels = std::size_t(view.width) * view.height;
    // Only a changed pixel count needs new buffers. Otherwise old contents stay: draw_band resets
    // the depths, but surfaces and paints keep stale values wherever the depth is still 1.
    if (depths_.size() != pixels) {
        depths_.assign(pixels, 1);
        surfaces_.assign(4 * pixels, 0);
        paints_.assign(4 * pixels, 0);
    }
    // The four spare entries let draw_band load four rays from any column, the last included,
    // without reading past the end.
    column_rays_.resize(view.width + 4);
    row_rays_.resize(view.height);
    // The ray through a pixel centre at eye z = -1, not yet of unit length. For a width of 4,
    // column 0 gives (0.5 / 4 * 2 - 1) = -0.75 times the tangent.
    for (int x = 0; x < view.width; ++x)
        column_rays_[x] = ((static_cast<float>(x) + 0.5f) / static_cast<float>(view.width) * 2 - 1) * view.tangent_x;
    for (int y = 0; y < view.height; ++y)
        row_rays_[y] = ((static_cast<float>(y) + 0.5f) / static_cast<float>(view.height) * 2 - 1) * view.tangent_y;
    const int threads = team_threads();
    // The order is fixed: bin reads the boxes of all three job lists, and the bands read the lists
    // that bin fills.
    prepare(primitives, spheres, cylinders, threads);
    prepare_lines(primitives, lines, threads);
    bin(threads);
    // Bands without items run too, as their depths must still be cleared.
    run_tasks(bands_, threads, [&](int band, int) {
        draw_band(band);
        draw_lines(band);
    });
}

void Software_surfaces::prepare(const Scene_primitives& primitives, const std::vector<std::uint32_t>& spheres,
                                const std::vector<std::uint32_t>& cylinders, int threads)
{
    const Eye eye(view_);
    const auto box_of = [&](Vec c, float r, float nearest_z) {
        const Box_pixels b = eye.box(c, r);
        return Box{b.x0, b.y0, b.x1, b.y1, eye.front(nearest_z)};
    };
    sphere_jobs_.resize(spheres.size());
    for_each_index(spheres.size(), threads, [&](std::size_t i) {
        const Sphere_item& s = primitives.spheres()[spheres[i]];
        const Vec c = eye.point(s.centre);
        // The eye looks along -z, so the nearest point has the greatest z, the centre's plus the
        // radius. The job keeps the place of its index in the list, so threads write apart.
        sphere_jobs_[i] = {c.x, c.y, c.z, s.radius, box_of(c, s.radius, c.z + s.radius), paint_of(s.color)};
    });
    cylinder_jobs_.resize(cylinders.size());
    for_each_index(cylinders.size(), threads, [&](std::size_t i) {
        const Cylinder_item& s = primitives.cylinders()[cylinders[i]];
        const Vec a = eye.point(s.start), b = eye.point(s.end), axis = b - a;
        const float l = std::sqrt(dot(axis, axis));
        // A cylinder of length 0 gets a direction of NaNs, which fails the comparisons in
        // draw_band, so it draws nothing.
        const Vec middle = a + axis * 0.5f, n = axis * (1 / l);
        // The cylinder lies within the hull of the spheres of its radius about its ends, so the
        // union of their two boxes holds its outline. Taking the nearer end plus the radius for
        // the least depth is likewise on the near side.
        Box box = box_of(a, s.radius, std::max(a.z, b.z) + s.radius);
        const Box_pixels end = eye.box(b, s.radius);
        box = {std::min(box.x0, end.x0), std::min(box.y0, end.y0), std::max(box.x1, end.x1), std::max(box.y1, end.y1),
               box.front};
        cylinder_jobs_[i] = {{a.x, a.y, a.z},
                             {middle.x, middle.y, middle.z},
                             {n.x, n.y, n.z},
                             l,
                             s.radius,
                             s.split,
                             box,
                             paint_of(s.first),
                             paint_of(s.second)};
    });
}

void Software_surfaces::prepare_lines(const Scene_primitives& primitives, const std::vector<std::uint32_t>& lines,
                                      int threads)
{
    const Eye eye(view_);
    const float* m = view_.projection.data();
    const float size[2] = {static_cast<float>(view_.width), static_cast<float>(view_.height)};
    line_jobs_.resize(lines.size());
    for_each_index(lines.size(), threads, [&](std::size_t i) {
        const Line_item& l = primitives.lines()[lines[i]];
        Line_job& job = line_jobs_[i];
        // As the line shader's vertex stage.
        const Vec ends[2] = {eye.point(l.start), eye.point(l.end)};
        for (int e = 0; e < 2; ++e) {
            const Vec a = ends[e];
            float clip[4];
            for (int j = 0; j < 4; ++j)
                clip[j] = m[j] * a.x + m[4 + j] * a.y + m[8 + j] * a.z + m[12 + j];
            float* pixel = e == 0 ? job.from : job.to;
            // From clip space to pixels, with row 0 at the bottom. The division needs ends in
            // front of the eye, as no clipping is done here.
            for (int j = 0; j < 2; ++j)
                pixel[j] = (clip[j] / clip[3] * 0.5f + 0.5f) * size[j];
            job.depths[e] = clip[2] / clip[3] * 0.5f + 0.5f;
            // Along a segment on the screen 1 / z changes linearly and z does not, so draw_lines
            // interpolates the reciprocals.
            job.inverse_z[e] = 1 / a.z;
        }
        job.half_width = 0.5f * l.width;
        job.dotted = l.dotted > 0.5f;
        job.paint = paint_of(l.color);
        // The pixels whose centres lie within half the width of the segment's box.
        const auto low = [&](float a, float b, int size) {
            return std::clamp(static_cast<int>(std::ceil(std::min(a, b) - job.half_width - 0.5f - margin)), 0, size);
        };
        const auto high = [&](float a, float b, int size) {
            return std::clamp(static_cast<int>(std::floor(std::max(a, b) + job.half_width - 0.5f + margin)), -1,
                              size - 1);
        };
        // The least depth is that of the nearer end, as depth runs linearly between the ends, less
        // a little for rounding.
        job.box = {low(job.from[0], job.to[0], view_.width), low(job.from[1], job.to[1], view_.height),
                   high(job.from[0], job.to[0], view_.width), high(job.from[1], job.to[1], view_.height),
                   std::min(job.depths[0], job.depths[1]) - 1e-6f};
    });
}

void Software_surfaces::bin(int threads)
{
    // Rounded up, so that a height of 100 gives 7 bands, the last with 4 rows.
    bands_ = (view_.height + band_rows - 1) / band_rows;
    // Each chunk fills bins of its own, so no locks are needed, and the bands later walk the
    // chunks by number: thread timing cannot change which of two equally deep items is kept.
    const int chunks = std::max(1, 4 * threads);
    chunks_.resize(chunks);
    run_tasks(chunks, threads, [&](int k, int) {
        Bins& bins = chunks_[k];
        bins.first_row = view_.height;
        bins.end_row = 0;
        const auto fill = [&](std::vector<std::vector<std::uint32_t>>& lists, const auto& jobs) {
            lists.resize(bands_);
            // Clearing keeps the lists' memory for the next frame.
            for (auto& list : lists)
                list.clear();
            const auto [first, end] = share_of(jobs.size(), k, chunks);
            for (std::size_t i = first; i < end; ++i) {
                const Box& b = jobs[i].box;
                // An empty box must not widen the range of rows, and its y1 of -1 would divide to
                // band 0.
                if (b.x0 > b.x1 || b.y0 > b.y1)
                    continue;
                bins.first_row = std::min(bins.first_row, b.y0);
                bins.end_row = std::max(bins.end_row, b.y1 + 1);
                // An item is listed in each band it touches: rows 10 to 40 go to bands 0, 1 and 2.
                // Drawing then cuts the box to the band's rows.
                for (int band = b.y0 / band_rows; band <= b.y1 / band_rows; ++band)
                    lists[band].push_back(static_cast<std::uint32_t>(i));
            }
        };
        fill(bins.spheres, sphere_jobs_);
        fill(bins.cylinders, cylinder_jobs_);
        fill(bins.lines, line_jobs_);
    });
    first_row_ = view_.height;
    end_row_ = 0;
    for (const Bins& bins : chunks_) {
        first_row_ = std::min(first_row_, bins.first_row);
        end_row_ = std::max(end_row_, bins.end_row);
    }
    // With nothing to draw, first_row_ is the height and end_row_ would be 0; raising it makes the
    // range empty instead of reversed.
    end_row_ = std::max(end_row_, first_row_);
}

void Software_surfaces::draw_band(int band)
{
    const int row0 = band * band_rows, row1 = std::min(row0 + band_rows, view_.height);
    const int width = view_.width;
    // Depth 1 is the far end, so a surface must lie nearer than that to be stored. This has to
    // come before any drawing in the band, lines included.
    std::fill(depths_.begin() + std::ptrdiff_t(row0) * width, depths_.begin() + std::ptrdiff_t(row1) * width, 1.0f);
    const Eye eye(view_);
    const F4 zero = _mm_setzero_ps(), one = _mm_set1_ps(1), half = _mm_set1_ps(0.5f);
    const F4 p22 = _mm_set1_ps(view_.projection[10]), p32 = _mm_set1_ps(view_.projection[14]);

    // Four pixels of a row at a time, each lane by the same operations as one pixel alone: calls
    // cast(pixel, ray, stored depths, lanes in the box) where the item's front may win a pixel.
    const auto each_four = [&](const Box& box, auto cast) {
        const F4 front = _mm_set1_ps(box.front);
        for (int y = std::max(box.y0, row0); y <= std::min(box.y1, row1 - 1); ++y) {
            const F4 ry = _mm_set1_ps(row_rays_[y]);
            for (int x = box.x0; x <= box.x1; x += 4) {
                const std::size_t p = std::size_t(y) * width + x;
                // Not beyond the row, which another thread may be drawing.
                const int in_row = std::min(4, width - x);
                const F4 stored = in_row == 4 ? _mm_loadu_ps(&depths_[p]) : partial(&depths_[p], in_row);
                // Skips the four pixels before any ray is computed if none of their stored depths
                // lies behind the item's least depth.
                if (_mm_movemask_ps(_mm_cmpgt_ps(stored, front)) == 0)
                    continue;
                const F4 rx = _mm_loadu_ps(&column_rays_[x]);
                const F4 inverse = one / _mm_sqrt_ps(rx * rx + ry * ry + one);
                // The ray has unit length, so distances along it are true lengths. The mask drops
                // lanes right of the box: for columns 5 to 10 the second step starts at 9, two
                // columns remain, and (1 << 2) - 1 keeps lanes 0 and 1.
                cast(p, V4{rx * inverse, ry * inverse, -inverse}, stored, (1 << std::min(4, box.x1 - x + 1)) - 1);
            }
        }
    };
    // The lanes whose hits at eye z lie nearer than the stored depths.
    const auto nearer = [&](F4 z, F4 stored) {
        // The formula of Eye::depth, four at a time. It only picks candidates; store compares
        // again before writing.
        return _mm_movemask_ps(_mm_cmplt_ps((-p22 - p32 / z) * half + half, stored));
    };
    const auto keep = [&](std::size_t p, Vec normal, float z, const std::array<std::uint16_t, 4>& paint) {
        store(p, eye.depth(z), {normal.x, normal.y, normal.z, z}, paint);
    };

    for (const Bins& bins : chunks_)
        for (const std::uint32_t i : bins.spheres[band]) {
            const Sphere_job& s = sphere_jobs_[i];
            const V4 c = V4::all({s.x, s.y, s.z});
            const F4 r2 = _mm_set1_ps(s.radius * s.radius);
            each_four(s.box, [&](std::size_t p, const V4& ray, F4 stored, int lanes) {
                // The discriminant from the centre's distance to the ray, as the shader's.
                const F4 b = dot(ray, c);
                // Subtracting vectors first keeps small numbers small. At distance 100 the squares
                // are near 10000, where floats are about 0.001 apart, too coarse for the outline
                // of a small sphere.
                const V4 off = c - ray * b;
                const F4 discriminant = r2 - dot(off, off);
                // The nearer of the two crossings. The maximum with 0 spares lanes that miss from
                // NaNs; the discriminant's sign drops them next.
                const V4 hit = ray * (b - _mm_sqrt_ps(_mm_max_ps(discriminant, zero)));
                const int wins = lanes & _mm_movemask_ps(_mm_cmpge_ps(discriminant, zero)) & nearer(hit.z, stored);
                for (int k = 0; k < 4; ++k)
                    if (wins & (1 << k))
                        keep(p + k, (hit.lane(k) - Vec{s.x, s.y, s.z}) * (1 / s.radius), hit.lane(k).z, s.paint);
            });
        }

    for (const Bins& bins : chunks_)
        for (const std::uint32_t i : bins.cylinders[band]) {
            const Cylinder_job& c = cylinder_jobs_[i];
            const V4 start = V4::all(vec(c.start)), middle = V4::all(vec(c.middle)), n = V4::all(vec(c.direction));
            const F4 l = _mm_set1_ps(c.length), r2 = _mm_set1_ps(c.radius * c.radius), tiny = _mm_set1_ps(1e-12f);
            each_four(c.box, [&](std::size_t p, const V4& ray, F4 stored, int lanes) {
                // As the shader: distances along the ray from its point nearest the middle.
                const F4 t0 = dot(ray, middle);
                // The offset from the start to the ray's point nearest the middle. The distances
                // solved for below count from that point, so they stay small for a far cylinder,
                // and t0 is added back for the hit.
                const V4 d = ray * t0 - start;
                const F4 dn = dot(ray, n), on = dot(d, n);
                // The parts of the ray and of the offset perpendicular to the axis; the side is
                // hit where op + dp * t has the length of the radius, a quadratic in t.
                const V4 dp = ray - n * dn, op = d - n * on;
                const F4 a = dot(dp, dp), b = _mm_set1_ps(2) * dot(dp, op), cc = dot(op, op) - r2;
                const F4 discriminant = b * b - _mm_set1_ps(4) * a * cc;
                F4 best = (-b - _mm_sqrt_ps(_mm_max_ps(discriminant, zero))) / (_mm_set1_ps(2) * a);
                F4 along = on + best * dn;
                // A side hit counts if the ray is not parallel to the axis, meets the endless
                // cylinder, does so in front of the eye and falls between the two ends. In other
                // lanes best may be meaningless.
                F4 found = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(a, tiny), _mm_cmpge_ps(discriminant, zero)),
                                      _mm_and_ps(_mm_cmpgt_ps(t0 + best, zero),
                                                 _mm_and_ps(_mm_cmpge_ps(along, zero), _mm_cmple_ps(along, l))));
                // Which surface each lane hit: 0 the side, 1 the start's cap, 2 the end's.
                F4 surface = zero;
                // Clearing the sign bit gives |dn|. A ray parallel to the cap planes has no use
                // for the division by dn below.
                const F4 facing = _mm_cmpgt_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), dn), tiny);
                for (int end = 0; end < 2; ++end) {
                    const F4 cap = end == 0 ? zero : l;
                    // The distance to the cap's plane. With length 4, on = -3 and dn = 0.5, the
                    // start's plane is at 6 and the end's at 14, so the start's cap wins if both
                    // lie within the radius.
                    const F4 t = (cap - on) / dn;
                    const V4 q = d + ray * t - n * cap;
                    // Comparing zero with itself sets all bits, so the first term means "not found
                    // yet": such a lane takes the cap without looking at its meaningless best.
                    const F4 closer = _mm_or_ps(_mm_andnot_ps(found, _mm_cmpeq_ps(zero, zero)), _mm_cmplt_ps(t, best));
                    const F4 hit = _mm_and_ps(_mm_and_ps(facing, _mm_cmpgt_ps(t0 + t, zero)),
                                              _mm_and_ps(_mm_cmple_ps(dot(q, q), r2), closer));
                    best = select(hit, t, best);
                    along = select(hit, cap, along);
                    surface = select(hit, _mm_set1_ps(static_cast<float>(end + 1)), surface);
                    found = _mm_or_ps(found, hit);
                }
                const V4 hit = ray * (t0 + best);
                const int wins = lanes & _mm_movemask_ps(found) & nearer(hit.z, stored);
                if (wins == 0)
                    return;
                // From the axis straight out to the hit, which is the side's normal before
                // scaling; the caps use the axis itself.
                const V4 side = op + dp * best;
                alignas(16) float surfaces[4], alongs[4];
                _mm_store_ps(surfaces, surface);
                _mm_store_ps(alongs, along);
                for (int k = 0; k < 4; ++k)
                    if (wins & (1 << k)) {
                        const Vec axis = vec(c.direction);
                        const Vec normal = surfaces[k] == 0   ? normalize(side.lane(k))
                                           : surfaces[k] == 1 ? axis * -1
                                                              : axis;
                        // The split is a fraction of the length: at 0.5 and length 3, a hit 1.4
                        // from the start takes the first paint and one at 1.6 the second.
                        keep(p + k, normal, hit.lane(k).z, alongs[k] < c.split * c.length ? c.first : c.second);
                    }
            });
        }
}

void Software_surfaces::store(std::size_t p, float depth, const std::array<float, 4>& surface,
                              const std::array<std::uint16_t, 4>& paint)
{
    // Strict, so at equal depths the item drawn first stays. Written as a negation it also turns
    // away a NaN depth.
    if (!(depth < depths_[p]))
        return;
    depths_[p] = depth;
    // Four floats, the normal and the eye z, and four halves of paint to a pixel; they change only
    // together with the depth.
    std::copy(surface.begin(), surface.end(), &surfaces_[4 * p]);
    std::copy(paint.begin(), paint.end(), &paints_[4 * p]);
}

void Software_surfaces::draw_lines(int band)
{
    // Runs after draw_band in the same task, so the segments are tested against the solids'
    // finished depths.
    const int row0 = band * band_rows, row1 = std::min(row0 + band_rows, view_.height);
    for (const Bins& bins : chunks_)
        for (const std::uint32_t i : bins.lines[band]) {
            // As the line shader's fragment stage.
            const Line_job& j = line_jobs_[i];
            const float ex = j.to[0] - j.from[0], ey = j.to[1] - j.from[1];
            const float l = std::sqrt(ex * ex + ey * ey);
            // The unit direction and its left-hand normal. The fallback avoids dividing by 0; a
            // segment of no length still draws nothing, as no pixel passes both end tests below.
            const float dx = l > 0 ? ex / l : 1, dy = l > 0 ? ey / l : 0, sx = -dy, sy = dx;
            for (int y = std::max(j.box.y0, row0); y <= std::min(j.box.y1, row1 - 1); ++y)
                for (int x = j.box.x0; x <= j.box.x1; ++x) {
                    const std::size_t p = std::size_t(y) * view_.width + x;
                    if (!(j.box.front < depths_[p]))
                        continue;
                    const float qx = static_cast<float>(x) + 0.5f - j.from[0];
                    const float qy = static_cast<float>(y) + 0.5f - j.from[1];
                    const float along = qx * dx + qy * dy, across = qx * sx + qy * sy;
                    // Tests the four sides of the rectangle about the segment. For an upward
                    // segment at x = 10 of width 1, the centres 9.5 and 10.5 both lie on an edge,
                    // and only 9.5, on the left one, counts: the line is one pixel wide, not two.
                    if (!within(-along, 0, -dx, -dy) || !within(along, l, dx, dy) ||
                        !within(across, j.half_width, sx, sy) || !within(-across, j.half_width, -sx, -sy))
                        continue;
                    // Two pixels drawn and two left out, counted from the start: 5 along leaves 1
                    // and is drawn, 6.5 leaves 2.5 and is not.
                    if (j.dotted && along - 4 * std::floor(along / 4) >= 2)
                        continue;
                    const float t = l > 0 ? along / l : 0;
                    const float depth = j.depths[0] * (1 - t) + j.depths[1] * t;
                    // Halfway on the screen between ends at z = -10 and z = -30 this gives -15,
                    // where interpolating z itself would give -20.
                    const float z = 1 / (j.inverse_z[0] * (1 - t) + j.inverse_z[1] * t);
                    // The zero normal sets a line's pixels apart from those of solids, whose
                    // normals have unit length.
                    store(p, depth, {0, 0, 0, z}, j.paint);
                }
        }
}

} // namespace CX
