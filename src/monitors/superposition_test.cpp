// Optimal superposition: the least rmsd and rotation of the quaternion method against the
// singular-value (Kabsch) solution on random point sets, weights, and the degenerate cases.
#include "monitors/superposition.h"
#include "testing/test.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace CX
{

namespace
{

using Matrix_3 = std::array<std::array<double, 3>, 3>;

// The singular values of a 3 x 3 matrix by one-sided Jacobi rotations (Hestenes): the columns
// are made orthogonal and their norms are the singular values, without squaring the matrix.
std::array<double, 3> singular_values(Matrix_3 u)
{
    for (int sweep = 0; sweep < 60; ++sweep) {
        bool rotated = false;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                double alpha = 0, beta = 0, gamma = 0;
                for (int k = 0; k < 3; ++k) {
                    alpha += u[k][p] * u[k][p];
                    beta += u[k][q] * u[k][q];
                    gamma += u[k][p] * u[k][q];
                }
                if (std::fabs(gamma) <= 1e-17 * std::sqrt(alpha * beta))
                    continue;
                rotated = true;
                const double zeta = (beta - alpha) / (2 * gamma);
                const double t = (zeta >= 0 ? 1 : -1) / (std::fabs(zeta) + std::sqrt(1 + zeta * zeta));
                const double c = 1 / std::sqrt(1 + t * t), s = c * t;
                for (int k = 0; k < 3; ++k) {
                    const double up = u[k][p], uq = u[k][q];
                    u[k][p] = c * up - s * uq;
                    u[k][q] = s * up + c * uq;
                }
            }
        if (!rotated)
            break;
    }
    std::array<double, 3> sigma{};
    for (int j = 0; j < 3; ++j)
        sigma[j] = std::sqrt(u[0][j] * u[0][j] + u[1][j] * u[1][j] + u[2][j] * u[2][j]);
    return sigma;
}

double determinant(const Matrix_3& a)
{
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Two centred sets of n points with weights, as plain columns.
struct Sets {
    std::vector<std::array<double, 3>> p1, p2;
    std::vector<double> w;
};

void centre(std::vector<std::array<double, 3>>& p, const std::vector<double>& w)
{
    double c[3] = {0, 0, 0}, total = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        total += w[i];
        for (int k = 0; k < 3; ++k)
            c[k] += w[i] * p[i][k];
    }
    for (auto& point : p)
        for (int k = 0; k < 3; ++k)
            point[k] -= c[k] / total;
}

// The least rmsd by the singular values of H = Σ w p1 p2ᵀ (Kabsch): the best rotation reaches
// σ1 + σ2 + sign(det H) σ3 of the cross term.
double kabsch_rmsd(Sets s)
{
    centre(s.p1, s.w);
    centre(s.p2, s.w);
    Matrix_3 H{};
    double G = 0, W = 0;
    for (std::size_t i = 0; i < s.p1.size(); ++i) {
        W += s.w[i];
        for (int a = 0; a < 3; ++a) {
            G += s.w[i] * (s.p1[i][a] * s.p1[i][a] + s.p2[i][a] * s.p2[i][a]);
            for (int b = 0; b < 3; ++b)
                H[a][b] += s.w[i] * s.p1[i][a] * s.p2[i][b];
        }
    }
    std::array<double, 3> sigma = singular_values(H);
    std::sort(sigma.begin(), sigma.end());
    const double d = determinant(H) < 0 ? -1 : 1;
    return std::sqrt(std::max(0.0, (G - 2 * (sigma[2] + sigma[1] + d * sigma[0])) / W));
}

// The rmsd between set 1 and set 2 turned by the rotation, both centred.
double rmsd_after(Sets s, const double* R)
{
    centre(s.p1, s.w);
    centre(s.p2, s.w);
    double sum = 0, W = 0;
    for (std::size_t i = 0; i < s.p1.size(); ++i) {
        W += s.w[i];
        for (int a = 0; a < 3; ++a) {
            const double turned = R[3 * a] * s.p2[i][0] + R[3 * a + 1] * s.p2[i][1] + R[3 * a + 2] * s.p2[i][2];
            sum += s.w[i] * (turned - s.p1[i][a]) * (turned - s.p1[i][a]);
        }
    }
    return std::sqrt(sum / W);
}

// A MatInit matrix holding the points, released with the holder.
struct Matrix {
    explicit Matrix(const std::vector<std::array<double, 3>>& points) : m(MatInit(3, int(points.size())))
    {
        for (std::size_t i = 0; i < points.size(); ++i)
            for (int k = 0; k < 3; ++k)
                m[k][i] = points[i][k];
    }
    ~Matrix() { matrix_release(m); }
    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;
    double** m;
};

} // namespace

class Superposition_test : public Test
{
public:
    Superposition_test() : Test("correctness") {}

    void run() override
    {
        random_sets_against_kabsch();
        end_sub_test();
        exact_fits();
        end_sub_test();
        degenerate_and_weighted();
        end_sub_test();
    }

private:
    // Random sets, some with mirror images (det H < 0), with and without weights.
    void random_sets_against_kabsch()
    {
        std::mt19937 random(2010);
        std::uniform_real_distribution<double> coordinate(-10, 10), positive(0.1, 3);
        for (int trial = 0; trial < 60; ++trial) {
            const int n = 3 + trial % 17;
            const bool weighted = trial % 2 == 1;
            Sets s;
            for (int i = 0; i < n; ++i) {
                s.p1.push_back({coordinate(random), coordinate(random), coordinate(random)});
                s.p2.push_back(
                    trial % 3 == 0
                        ? std::array<double, 3>{-s.p1[i][0] + 0.3 * coordinate(random), s.p1[i][1], s.p1[i][2] + 5}
                        : std::array<double, 3>{coordinate(random), coordinate(random), coordinate(random)});
                s.w.push_back(weighted ? positive(random) : 1.0);
            }
            Matrix m1(s.p1), m2(s.p2);
            double R[9];
            const double rmsd = qcp_superpose(m1.m, m2.m, n, R, weighted ? s.w.data() : nullptr, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr);
            const double expected = kabsch_rmsd(s);
            CX_CHECK_EQUAL(rmsd, expected, 1e-10);
            CX_CHECK_EQUAL(rmsd_after(s, R), expected, 1e-10);
            Matrix_3 rotation{{{R[0], R[1], R[2]}, {R[3], R[4], R[5]}, {R[6], R[7], R[8]}}};
            CX_CHECK_EQUAL(determinant(rotation), 1.0, 1e-12);
        }
    }

    // Identical sets and a set turned by 90 degrees about z and moved: rmsd 0, the rotation
    // that maps one onto the other, both sets left centred with their centres reported.
    void exact_fits()
    {
        const std::vector<std::array<double, 3>> points = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}, {1, 1, 1}, {-2, 0.5, 1}};
        std::vector<std::array<double, 3>> turned;
        for (const auto& p : points)
            turned.push_back({-p[1] + 4, p[0] - 1, p[2] + 2});
        {
            Matrix m1(points), m2(points);
            double R[9];
            CX_CHECK_EQUAL(
                qcp_superpose(m1.m, m2.m, 5, R, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0.0,
                1e-12);
            for (int k = 0; k < 9; ++k)
                CX_CHECK_EQUAL(R[k], k % 4 == 0 ? 1.0 : 0.0, 1e-9);
        }
        Matrix m1(turned), m2(points);
        double R[9], c1[3], c2[3];
        CX_CHECK_EQUAL(qcp_superpose(m1.m, m2.m, 5, R, nullptr, &c1[0], &c1[1], &c1[2], &c2[0], &c2[1], &c2[2]), 0.0,
                       1e-7);
        // Set 2 turned by R lands on set 1: x -> y, y -> -x.
        const double expected[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
        for (int k = 0; k < 9; ++k)
            CX_CHECK_EQUAL(R[k], expected[k], 1e-9);
        CX_CHECK_EQUAL(c2[0], 0.0, 1e-12);
        CX_CHECK_EQUAL(c2[1], 0.7, 1e-12);
        CX_CHECK_EQUAL(c1[0], 3.3, 1e-12);
        for (double** m : {m1.m, m2.m})
            for (int k = 0; k < 3; ++k)
                CX_CHECK_EQUAL(m[k][0] + m[k][1] + m[k][2] + m[k][3] + m[k][4], 0.0, 1e-12);
    }

    void degenerate_and_weighted()
    {
        // One point: both sets centre to zero; no rotation can be determined.
        {
            const std::vector<std::array<double, 3>> one1 = {{1, 2, 3}}, one2 = {{4, 5, 6}};
            Matrix m1(one1), m2(one2);
            qcp_center(m1.m, 1, nullptr, nullptr, nullptr, nullptr);
            qcp_center(m2.m, 1, nullptr, nullptr, nullptr, nullptr);
            double A[9], R[9], rmsd = -1;
            const double E0 = qcp_inner_product(A, m1.m, m2.m, 1, nullptr);
            CX_CHECK(E0 == 0);
            CX_CHECK(qcp_solve(R, A, &rmsd, E0, 1, -1) == 0);
            CX_CHECK(rmsd == 0);
            CX_CHECK(R[0] == 1 && R[4] == 1 && R[8] == 1 && R[1] == 0);
        }
        // Equal weights of 2 give the unweighted rmsd and rotation: the weighted sum is divided
        // by the total weight, not by the number of points.
        const std::vector<std::array<double, 3>> p1 = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        const std::vector<std::array<double, 3>> p2 = {{0, 0, 0.2}, {1.1, 0, 0}, {0, 0.9, 0}, {0.3, 0, 1}};
        const double twos[4] = {2, 2, 2, 2};
        Matrix a1(p1), a2(p2), b1(p1), b2(p2);
        double Ra[9], Rb[9];
        const double plain =
            qcp_superpose(a1.m, a2.m, 4, Ra, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        const double weighted =
            qcp_superpose(b1.m, b2.m, 4, Rb, twos, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        CX_CHECK(plain > 0.05);
        CX_CHECK_EQUAL(weighted, plain, 1e-12);
        for (int k = 0; k < 9; ++k)
            CX_CHECK_EQUAL(Rb[k], Ra[k], 1e-12);
        // A minimum score above the rmsd: no rotation.
        double A[9], R[9], rmsd;
        const double E0 = qcp_inner_product(A, a1.m, a2.m, 4, nullptr);
        CX_CHECK(qcp_solve(R, A, &rmsd, E0, 4, 10.0) == -1);
        CX_CHECK(qcp_solve(R, A, &rmsd, E0, 4, 1e-6) == 1);
    }
};

static Superposition_test superposition_test;

} // namespace CX
