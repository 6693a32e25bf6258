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
Vec normalize(Vec a) { return a * (1 / std::sqrt(dot(a, a))); }
Vec vec(const float* v) { return {v[0], v[1], v[2]}; }

// Rounded to the nearest half float, ties to even, as colours are kept (no infinities or NaNs).
std::uint16_t half_of(float f)
{
    std::uint32_t x = std::bit_cast<std::uint32_t>(f);
    const auto sign = static_cast<std::uint16_t>((x >> 16) & 0x8000);
    x &= 0x7fffffff;
    if (x >= 0x47800000)
        return sign | 0x7bff;
    if (x < 0x38800000)
        return sign | static_cast<std::uint16_t>(std::nearbyint(std::bit_cast<float>(x) * 16777216.0f));
    x += 0xc8000fffu + ((x >> 13) & 1);
    return sign | static_cast<std::uint16_t>(x >> 13);
}

std::array<std::uint16_t, 4> paint_of(const Rgba& c)
{
    return {half_of(c.red), half_of(c.green), half_of(c.blue), 0x3c00};
}

struct Box_pixels {
    int x0, y0, x1, y1;
};

// The view's transforms as the shaders compute them, in single precision.
class Eye
{
public:
    explicit Eye(const Software_view& view) : view_(view) {}

    Vec point(const Vec3f& p) const
    {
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
};

Box_pixels Eye::box(Vec c, float r) const
{
    const float w = -c.z, along[2] = {c.x, c.y};
    const int size[2] = {view_.width, view_.height};
    int low[2], high[2];
    for (int i = 0; i < 2; ++i) {
        const float x = along[i], t = std::sqrt(std::max(x * x + w * w - r * r, 0.0f));
        const float scale = view_.projection[5 * i] * 0.5f * static_cast<float>(size[i]);
        const float lo = (x * t - r * w) / (w * t + x * r) * scale + 0.5f * static_cast<float>(size[i]);
        const float hi = (x * t + r * w) / (w * t - x * r) * scale + 0.5f * static_cast<float>(size[i]);
        low[i] = std::max(static_cast<int>(std::ceil(lo - 0.5f - margin)), 0);
        high[i] = std::min(static_cast<int>(std::floor(hi - 0.5f + margin)), size[i] - 1);
    }
    return {low[0], low[1], high[0], high[1]};
}

} // namespace

void Software_surfaces::draw(const Scene_primitives& primitives, const std::vector<std::uint32_t>& spheres,
                             const std::vector<std::uint32_t>& cylinders, const Software_view& view)
{
    view_ = view;
    const std::size_t pixels = std::size_t(view.width) * view.height;
    if (depths_.size() != pixels) {
        depths_.assign(pixels, 1);
        surfaces_.assign(4 * pixels, 0);
        paints_.assign(4 * pixels, 0);
    }
    column_rays_.resize(view.width + 4);
    row_rays_.resize(view.height);
    for (int x = 0; x < view.width; ++x)
        column_rays_[x] = ((static_cast<float>(x) + 0.5f) / static_cast<float>(view.width) * 2 - 1) * view.tangent_x;
    for (int y = 0; y < view.height; ++y)
        row_rays_[y] = ((static_cast<float>(y) + 0.5f) / static_cast<float>(view.height) * 2 - 1) * view.tangent_y;
    const int threads = team_threads();
    prepare(primitives, spheres, cylinders, threads);
    bin(threads);
    run_tasks(bands_, threads, [&](int band, int) { draw_band(band); });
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
        sphere_jobs_[i] = {c.x, c.y, c.z, s.radius, box_of(c, s.radius, c.z + s.radius), paint_of(s.color)};
    });
    cylinder_jobs_.resize(cylinders.size());
    for_each_index(cylinders.size(), threads, [&](std::size_t i) {
        const Cylinder_item& s = primitives.cylinders()[cylinders[i]];
        const Vec a = eye.point(s.start), b = eye.point(s.end), axis = b - a;
        const float l = std::sqrt(dot(axis, axis));
        const Vec middle = a + axis * 0.5f, n = axis * (1 / l);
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

void Software_surfaces::bin(int threads)
{
    bands_ = (view_.height + band_rows - 1) / band_rows;
    const int chunks = std::max(1, 4 * threads);
    chunks_.resize(chunks);
    run_tasks(chunks, threads, [&](int k, int) {
        Bins& bins = chunks_[k];
        bins.first_row = view_.height;
        bins.end_row = 0;
        const auto fill = [&](std::vector<std::vector<std::uint32_t>>& lists, const auto& jobs) {
            lists.resize(bands_);
            for (auto& list : lists)
                list.clear();
            const auto [first, end] = share_of(jobs.size(), k, chunks);
            for (std::size_t i = first; i < end; ++i) {
                const Box& b = jobs[i].box;
                if (b.x0 > b.x1 || b.y0 > b.y1)
                    continue;
                bins.first_row = std::min(bins.first_row, b.y0);
                bins.end_row = std::max(bins.end_row, b.y1 + 1);
                for (int band = b.y0 / band_rows; band <= b.y1 / band_rows; ++band)
                    lists[band].push_back(static_cast<std::uint32_t>(i));
            }
        };
        fill(bins.spheres, sphere_jobs_);
        fill(bins.cylinders, cylinder_jobs_);
    });
    first_row_ = view_.height;
    end_row_ = 0;
    for (const Bins& bins : chunks_) {
        first_row_ = std::min(first_row_, bins.first_row);
        end_row_ = std::max(end_row_, bins.end_row);
    }
    end_row_ = std::max(end_row_, first_row_);
}

void Software_surfaces::draw_band(int band)
{
    const int row0 = band * band_rows, row1 = std::min(row0 + band_rows, view_.height);
    const int width = view_.width;
    std::fill(depths_.begin() + std::ptrdiff_t(row0) * width, depths_.begin() + std::ptrdiff_t(row1) * width, 1.0f);
    const Eye eye(view_);

    // Calls hit(pixel, ray) for every pixel of the box in the band that the item's front may win.
    const auto each_pixel = [&](const Box& b, auto hit) {
        for (int y = std::max(b.y0, row0); y <= std::min(b.y1, row1 - 1); ++y) {
            const float ry = row_rays_[y];
            for (int x = b.x0; x <= b.x1; ++x) {
                const std::size_t p = std::size_t(y) * width + x;
                if (depths_[p] <= b.front)
                    continue;
                const float rx = column_rays_[x];
                hit(p, normalize(Vec{rx, ry, -1}));
            }
        }
    };
    // Keeps the hit where it is the nearest yet.
    const auto keep = [&](std::size_t p, Vec normal, float z, const std::array<std::uint16_t, 4>& paint) {
        const float depth = eye.depth(z);
        if (!(depth < depths_[p]))
            return;
        depths_[p] = depth;
        float* s = &surfaces_[4 * p];
        s[0] = normal.x;
        s[1] = normal.y;
        s[2] = normal.z;
        s[3] = z;
        std::copy(paint.begin(), paint.end(), &paints_[4 * p]);
    };

    // Spheres four pixels of a row at a time, each lane by the same operations as one pixel.
    const F4 one = _mm_set1_ps(1), half = _mm_set1_ps(0.5f);
    const F4 p22 = _mm_set1_ps(view_.projection[10]), p32 = _mm_set1_ps(view_.projection[14]);
    for (const Bins& bins : chunks_)
        for (const std::uint32_t i : bins.spheres[band]) {
            const Sphere_job& s = sphere_jobs_[i];
            const Box& box = s.box;
            const F4 cx = _mm_set1_ps(s.x), cy = _mm_set1_ps(s.y), cz = _mm_set1_ps(s.z);
            const F4 r2 = _mm_set1_ps(s.radius * s.radius), front = _mm_set1_ps(box.front);
            const Vec centre{s.x, s.y, s.z};
            for (int y = std::max(box.y0, row0); y <= std::min(box.y1, row1 - 1); ++y) {
                const F4 ry = _mm_set1_ps(row_rays_[y]);
                for (int x = box.x0; x <= box.x1; x += 4) {
                    const std::size_t p = std::size_t(y) * width + x;
                    // Not beyond the row, which another thread may be drawing.
                    const int lanes_in_row = std::min(4, width - x);
                    const F4 stored =
                        lanes_in_row == 4 ? _mm_loadu_ps(&depths_[p]) : partial(&depths_[p], lanes_in_row);
                    if (_mm_movemask_ps(stored > front) == 0)
                        continue;
                    const F4 rx = _mm_loadu_ps(&column_rays_[x]);
                    const F4 inverse = one / _mm_sqrt_ps(rx * rx + ry * ry + one);
                    const F4 ray_x = rx * inverse, ray_y = ry * inverse, ray_z = -inverse;
                    // The discriminant from the centre's distance to the ray, as the shader's.
                    const F4 b = ray_x * cx + ray_y * cy + ray_z * cz;
                    const F4 off_x = cx - ray_x * b, off_y = cy - ray_y * b, off_z = cz - ray_z * b;
                    const F4 discriminant = r2 - (off_x * off_x + off_y * off_y + off_z * off_z);
                    const F4 t = b - _mm_sqrt_ps(_mm_max_ps(discriminant, _mm_setzero_ps()));
                    const F4 z = ray_z * t;
                    const F4 depth = (-p22 - p32 / z) * half + half;
                    int wins = _mm_movemask_ps((discriminant >= _mm_setzero_ps()) & (depth < stored)) &
                               ((1 << std::min(4, box.x1 - x + 1)) - 1);
                    if (wins == 0)
                        continue;
                    alignas(16) float lanes[4][4];
                    _mm_store_ps(lanes[0], ray_x * t);
                    _mm_store_ps(lanes[1], ray_y * t);
                    _mm_store_ps(lanes[2], z);
                    for (int k = 0; k < 4; ++k)
                        if (wins & (1 << k)) {
                            const Vec hit{lanes[0][k], lanes[1][k], lanes[2][k]};
                            keep(p + k, (hit - centre) * (1 / s.radius), hit.z, s.paint);
                        }
                }
            }
        }
    for (const Bins& bins : chunks_)
        for (const std::uint32_t i : bins.cylinders[band]) {
            const Cylinder_job& c = cylinder_jobs_[i];
            const Vec start = vec(c.start), middle = vec(c.middle), n = vec(c.direction);
            const float l = c.length, r2 = c.radius * c.radius;
            each_pixel(c.box, [&](std::size_t p, Vec ray) {
                // As the shader: distances along the ray from its point nearest the middle.
                const float t0 = dot(ray, middle);
                const Vec d = ray * t0 - start;
                const float dn = dot(ray, n), on = dot(d, n);
                const Vec dp = ray - n * dn, op = d - n * on;
                const float a = dot(dp, dp), b = 2 * dot(dp, op), cc = dot(op, op) - r2;
                bool found = false;
                float best = 0, along = 0;
                Vec normal{0, 0, 0};
                const float discriminant = b * b - 4 * a * cc;
                if (a > 1e-12f && discriminant >= 0) {
                    const float t = (-b - std::sqrt(discriminant)) / (2 * a);
                    const float s = on + t * dn;
                    if (t0 + t > 0 && s >= 0 && s <= l) {
                        found = true;
                        best = t;
                        along = s;
                        normal = normalize(op + dp * t);
                    }
                }
                if (std::abs(dn) > 1e-12f)
                    for (int end = 0; end < 2; ++end) {
                        const float cap = end == 0 ? 0 : l;
                        const float t = (cap - on) / dn;
                        const Vec q = d + ray * t - n * cap;
                        if (t0 + t > 0 && dot(q, q) <= r2 && (!found || t < best)) {
                            found = true;
                            best = t;
                            along = cap;
                            normal = end == 0 ? n * -1 : n;
                        }
                    }
                if (found)
                    keep(p, normal, (ray * (t0 + best)).z, along < c.split * l ? c.first : c.second);
            });
        }
}

} // namespace CX
