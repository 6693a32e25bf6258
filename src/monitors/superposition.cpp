/*
 * Finds the best rigid superposition of two paired point sets in closed steps rather than by
 * searching over rotations. Both sets are centred, then condensed into nine sums A and a scalar
 * E0, after which the cost no longer depends on the number of points. The rmsd follows from the
 * largest root of a quartic built from A, and the rotation from the eigenvector belonging to that
 * root. Centring has to come first, because the later steps treat the origin as the common centre.
 * No state is kept between calls.
 */
#include "monitors/superposition.h"

#include "core/dbc.h"
#include "core/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace CX
{

// The rows lie end to end in one block, so the address in row 0 is also that of the block, and
// matrix_release relies on this. At least one row is required.
double** MatInit(int rows, int columns)
{
    // The cast widens the product before it can overflow an int, and the trailing parentheses zero
    // the elements.
    double* block = new (std::nothrow) double[static_cast<std::size_t>(rows) * columns]();
    if (!block)
        throw Text("Failure to allocate matrix space in MatInit(): (") + rows + " x " + columns + ")";
    double** row_pointers = new (std::nothrow) double*[rows];
    if (!row_pointers) {
        // Nothing else holds the block yet, so it would leak if the throw came first.
        delete[] block;
        throw Text("Failure to allocate room for row pointers in MatInit(): (") + rows + ")";
    }
    // For 3 x 4 the rows start at elements 0, 4 and 8.
    for (int i = 0; i < rows; ++i)
        row_pointers[i] = block + static_cast<std::size_t>(i) * columns;
    return row_pointers;
}

void matrix_release(double**& matrix)
{
    if (!matrix)
        return;
    // The block goes first, since its address is stored in the pointer array. Callers must
    // therefore not reorder the row pointers.
    delete[] matrix[0];
    delete[] matrix;
    matrix = nullptr;
}

namespace
{

// Callers divide by this sum, so given weights must not add up to zero.
double total_weight(int n, const double* weights)
{
    if (!weights)
        return n;
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += weights[i];
    return sum;
}

double weight(const double* weights, int i) { return weights ? weights[i] : 1.0; }

// The coefficients C0, C1, C2 of the key matrix's characteristic polynomial x⁴ + C2 x² + C1 x + C0.
struct Key_polynomial {
    double c0, c1, c2;
};

// The key matrix is the symmetric 4 x 4 matrix written out in key_eigenvector. Its trace is zero,
// so the quartic has no cubic term. For A = identity the coefficients are c2 = -6, c1 = -8 and c0
// = -3, which gives (x - 3)(x + 1)³ with largest root 3.
Key_polynomial key_polynomial(const double* A)
{
    const double Sxx = A[0], Sxy = A[1], Sxz = A[2], Syx = A[3], Syy = A[4], Syz = A[5], Szx = A[6], Szy = A[7],
                 Szz = A[8];
    const double Sxx2 = Sxx * Sxx, Syy2 = Syy * Syy, Szz2 = Szz * Szz, Sxy2 = Sxy * Sxy, Syz2 = Syz * Syz,
                 Sxz2 = Sxz * Sxz, Syx2 = Syx * Syx, Szy2 = Szy * Szy, Szx2 = Szx * Szx;
    const double SyzSzymSyySzz2 = 2.0 * (Syz * Szy - Syy * Szz);
    const double Sxx2Syy2Szz2Syz2Szy2 = Syy2 + Szz2 - Sxx2 + Syz2 + Szy2;
    const double SxzpSzx = Sxz + Szx, SyzpSzy = Syz + Szy, SxypSyx = Sxy + Syx;
    const double SyzmSzy = Syz - Szy, SxzmSzx = Sxz - Szx, SxymSyx = Sxy - Syx;
    const double SxxpSyy = Sxx + Syy, SxxmSyy = Sxx - Syy;
    const double Sxy2Sxz2Syx2Szx2 = Sxy2 + Sxz2 - Syx2 - Szx2;

    Key_polynomial p;
    p.c2 = -2.0 * (Sxx2 + Syy2 + Szz2 + Sxy2 + Syx2 + Sxz2 + Szx2 + Syz2 + Szy2);
    // This equals -8 det A, so its sign tells whether the sets match better as mirror images.
    p.c1 = 8.0 *
           (Sxx * Syz * Szy + Syy * Szx * Sxz + Szz * Sxy * Syx - Sxx * Syy * Szz - Syz * Szx * Sxy - Szy * Syx * Sxz);
    // The determinant of the key matrix, expanded into products of shared sums and differences.
    p.c0 =
        Sxy2Sxz2Syx2Szx2 * Sxy2Sxz2Syx2Szx2 +
        (Sxx2Syy2Szz2Syz2Szy2 + SyzSzymSyySzz2) * (Sxx2Syy2Szz2Syz2Szy2 - SyzSzymSyySzz2) +
        (-(SxzpSzx) * (SyzmSzy) + (SxymSyx) * (SxxmSyy - Szz)) *
            (-(SxzmSzx) * (SyzpSzy) + (SxymSyx) * (SxxmSyy + Szz)) +
        (-(SxzpSzx) * (SyzpSzy) - (SxypSyx) * (SxxpSyy - Szz)) *
            (-(SxzmSzx) * (SyzmSzy) - (SxypSyx) * (SxxpSyy + Szz)) +
        (+(SxypSyx) * (SyzpSzy) + (SxzpSzx) * (SxxmSyy + Szz)) *
            (-(SxymSyx) * (SyzmSzy) + (SxzpSzx) * (SxxpSyy + Szz)) +
        (+(SxypSyx) * (SyzmSzy) + (SxzmSzx) * (SxxmSyy - Szz)) * (-(SxymSyx) * (SyzpSzy) + (SxzmSzx) * (SxxpSyy - Szz));
    return p;
}

// The largest root by Newton-Raphson from E0, its upper bound.
double largest_root(const Key_polynomial& p, double E0)
{
    const int limit = 50;
    // The roots are real and the quartic is convex above the largest one, so steps from an upper
    // bound descend to that root and not to another.
    double x = E0;
    for (int i = 0; i < limit; ++i) {
        const double previous = x;
        const double x2 = x * x;
        const double b = (x2 + p.c2) * x;
        const double a = b + p.c1;
        // The numerator is the polynomial and the denominator its derivative 4x³ + 2·c2·x + c1,
        // both built from a and b. The 1e-15 avoids 0/0 when A and x are zero. For A = identity
        // and x = 3, a is 1 and the numerator 3 - 3 = 0, so x stays.
        x -= (a * x + p.c0) / (2.0 * x2 * x + b + a + 1e-15);
        if (std::fabs(x - previous) < std::fabs(1e-14 * x))
            return x;
    }
    // Running out of steps is reported on stderr, and the caller still gets the last estimate.
    std::fprintf(stderr, "\nMore than %d iterations needed!\n", limit);
    return x;
}

double squared_norm(const double* q) { return q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]; }

// The eigenvector of the key matrix for the eigenvalue as a column of the adjugate of
// (key matrix - eigenvalue): the first column, in the published order, whose squared norm
// reaches 1e-6. False when none does.
bool key_eigenvector(const double* A, double eigenvalue, double* q)
{
    const double Sxx = A[0], Sxy = A[1], Sxz = A[2], Syx = A[3], Syy = A[4], Syz = A[5], Szx = A[6], Szy = A[7],
                 Szz = A[8];
    // The key matrix with the eigenvalue taken off its diagonal; it is symmetric, and singular at
    // an exact root.
    const double a11 = Sxx + Syy + Szz - eigenvalue, a12 = Syz - Szy, a13 = -(Sxz - Szx), a14 = Sxy - Syx;
    const double a21 = Syz - Szy, a22 = Sxx - Syy - Szz - eigenvalue, a23 = Sxy + Syx, a24 = Sxz + Szx;
    const double a31 = a13, a32 = a23, a33 = Syy - Sxx - Szz - eigenvalue, a34 = Syz + Szy;
    const double a41 = a14, a42 = a24, a43 = a34, a44 = Szz - Sxx - Syy - eigenvalue;
    // Each name lists the indices of the two products in a 2 x 2 minor; the minors are shared by
    // the cofactors below.
    const double a3344_4334 = a33 * a44 - a43 * a34, a3244_4234 = a32 * a44 - a42 * a34;
    const double a3243_4233 = a32 * a43 - a42 * a33, a3143_4133 = a31 * a43 - a41 * a33;
    const double a3144_4134 = a31 * a44 - a41 * a34, a3142_4132 = a31 * a42 - a41 * a32;
    const double a1324_1423 = a13 * a24 - a14 * a23, a1224_1422 = a12 * a24 - a14 * a22;
    const double a1223_1322 = a12 * a23 - a13 * a22, a1124_1421 = a11 * a24 - a14 * a21;
    const double a1123_1321 = a11 * a23 - a13 * a21, a1122_1221 = a11 * a22 - a12 * a21;
    // For a singular symmetric matrix the adjugate is a multiple of q·qᵀ, so any nonzero column is
    // the eigenvector up to scale. With A = identity and eigenvalue 3 the first column is (-64, 0,
    // 0, 0), the identity rotation.
    const double columns[4][4] = {
        {a22 * a3344_4334 - a23 * a3244_4234 + a24 * a3243_4233,
         -a21 * a3344_4334 + a23 * a3144_4134 - a24 * a3143_4133,
         a21 * a3244_4234 - a22 * a3144_4134 + a24 * a3142_4132,
         -a21 * a3243_4233 + a22 * a3143_4133 - a23 * a3142_4132},
        {a12 * a3344_4334 - a13 * a3244_4234 + a14 * a3243_4233,
         -a11 * a3344_4334 + a13 * a3144_4134 - a14 * a3143_4133,
         a11 * a3244_4234 - a12 * a3144_4134 + a14 * a3142_4132,
         -a11 * a3243_4233 + a12 * a3143_4133 - a13 * a3142_4132},
        {a42 * a1324_1423 - a43 * a1224_1422 + a44 * a1223_1322,
         -a41 * a1324_1423 + a43 * a1124_1421 - a44 * a1123_1321,
         a41 * a1224_1422 - a42 * a1124_1421 + a44 * a1122_1221,
         -a41 * a1223_1322 + a42 * a1123_1321 - a43 * a1122_1221},
        {a32 * a1324_1423 - a33 * a1224_1422 + a34 * a1223_1322,
         -a31 * a1324_1423 + a33 * a1124_1421 - a34 * a1123_1321,
         a31 * a1224_1422 - a32 * a1124_1421 + a34 * a1122_1221,
         -a31 * a1223_1322 + a32 * a1123_1321 - a33 * a1122_1221},
    };
    // Column k scales with component k of q. A half turn has q[0] = 0, so its first column
    // vanishes and a later one is needed. With a double root, as for points on one line, all four
    // vanish up to rounding.
    for (const auto& column : columns)
        if (squared_norm(column) >= 1e-6) {
            for (int k = 0; k < 4; ++k)
                q[k] = column[k];
            return true;
        }
    return false;
}

// q[0] is the scalar part. q is normalised in place and must not be zero, which the norm threshold
// in key_eigenvector ensures. Since each term is a product of two components, q and -q give the
// same matrix. For q = (1, 0, 0, 1) the result is 0 1 0, -1 0 0, 0 0 1, a quarter turn about z.
void rotation_of_quaternion(double* q, double* rotation)
{
    const double norm = std::sqrt(squared_norm(q));
    for (int k = 0; k < 4; ++k)
        q[k] /= norm;
    const double a2 = q[0] * q[0], x2 = q[1] * q[1], y2 = q[2] * q[2], z2 = q[3] * q[3];
    const double xy = q[1] * q[2], az = q[0] * q[3], zx = q[3] * q[1], ay = q[0] * q[2], yz = q[2] * q[3],
                 ax = q[0] * q[1];
    const double r[9] = {a2 + x2 - y2 - z2, 2 * (xy + az), 2 * (zx - ay), 2 * (xy - az),    a2 - x2 + y2 - z2,
                         2 * (yz + ax),     2 * (zx + ay), 2 * (yz - ax), a2 - x2 - y2 + z2};
    for (int k = 0; k < 9; ++k)
        rotation[k] = r[k];
}

void write_identity(double* rotation)
{
    // Elements 0, 4 and 8 are the diagonal.
    for (int k = 0; k < 9; ++k)
        rotation[k] = k % 4 == 0 ? 1.0 : 0.0;
}

} // namespace

void qcp_center(double** coordinates, int n, const double* weights, double* x, double* y, double* z)
{
    double centre[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            centre[k] += weight(weights, i) * coordinates[k][i];
    const double total = total_weight(n, weights);
    for (int k = 0; k < 3; ++k) {
        // An empty set gets centre 0 instead of 0/0. With x values 0 and 4 and weights 1 and 3 the
        // centre is 12/4 = 3, leaving -3 and 1.
        centre[k] = n > 0 ? centre[k] / total : 0.0;
        for (int i = 0; i < n; ++i)
            coordinates[k][i] -= centre[k];
    }
    if (x && y && z) {
        *x = centre[0];
        *y = centre[1];
        *z = centre[2];
    }
}

// After a rotation the weighted squared distances between the sets sum to 2·E0 minus twice a cross
// term that depends on A and the rotation. The largest root is the greatest cross term a rotation
// can reach, hence never above E0 in exact arithmetic.
double qcp_inner_product(double* A, double** set1, double** set2, int n, const double* weights)
{
    for (int k = 0; k < 9; ++k)
        A[k] = 0;
    double G1 = 0, G2 = 0;
    for (int i = 0; i < n; ++i) {
        const double w = weight(weights, i);
        const double p1[3] = {set1[0][i], set1[1][i], set1[2][i]};
        const double p2[3] = {set2[0][i], set2[1][i], set2[2][i]};
        G1 += w * (p1[0] * p1[0] + p1[1] * p1[1] + p1[2] * p1[2]);
        G2 += w * (p2[0] * p2[0] + p2[1] * p2[1] + p2[2] * p2[2]);
        // Rows belong to set 1 and columns to set 2; exchanging them would give the inverse
        // rotation.
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                A[3 * a + b] += w * p1[a] * p2[b];
    }
    return (G1 + G2) * 0.5;
}

// The rmsd is written before any return, so it is valid for every result code, while the rotation
// is left untouched for -1. With E0 = 5, root 3 and total weight 4 the rmsd is sqrt(2·2/4) = 1.
int qcp_solve(double* rotation, const double* A, double* rmsd, double E0, double total_weight, double minimum_score)
{
    const double x = largest_root(key_polynomial(A), E0);
    // E0 bounds the largest root; rounding may leave it a hair above.
    *rmsd = std::fabs(E0 - x) < 1e-8 ? 0.0 : std::sqrt(std::max(0.0, 2.0 * (E0 - x) / total_weight));
    // Stops before the eigenvector work; a zero or negative minimum switches this exit off.
    if (minimum_score > 0 && minimum_score > *rmsd)
        return -1;
    double q[4];
    // The rmsd stands even here, as it came from the root and not from the rotation.
    if (!key_eigenvector(A, x, q)) {
        write_identity(rotation);
        return 0;
    }
    rotation_of_quaternion(q, rotation);
    return 1;
}

double qcp_superpose(double** set1, double** set2, int n, double* rotation, const double* weights, double* x1,
                     double* y1, double* z1, double* x2, double* y2, double* z2)
{
    // The caller's coordinates are overwritten, so keep a copy if the originals are needed.
    qcp_center(set1, n, weights, x1, y1, z1);
    qcp_center(set2, n, weights, x2, y2, z2);
    double A[9];
    const double E0 = qcp_inner_product(A, set1, set2, n, weights);
    double rmsd = 0;
    // The -1 disables the early exit, so a rotation is always written. The result code is dropped:
    // the caller cannot tell an undetermined rotation from a true identity.
    qcp_solve(rotation, A, &rmsd, E0, total_weight(n, weights), -1);
    return rmsd;
}

Point_3D_impl Rigid_fit::moved(const Point_3D& p) const
{
    // The rotation is about the moving centre, so that centre comes off first and the reference
    // centre is added last. With a quarter turn taking x to y, moving centre (1, 1, 0) and
    // reference centre (5, 5, 5), the point (3, 1, 0) becomes (2, 0, 0), then (0, 2, 0), then (5,
    // 7, 5).
    const double d[3] = {p.x() - moving_centre[0], p.y() - moving_centre[1], p.z() - moving_centre[2]};
    double turned[3];
    for (int row = 0; row < 3; ++row)
        turned[row] = rotation[3 * row] * d[0] + rotation[3 * row + 1] * d[1] + rotation[3 * row + 2] * d[2];
    return Point_3D_impl(turned[0] + reference_centre[0], turned[1] + reference_centre[1],
                         turned[2] + reference_centre[2]);
}

// Works on copies, so the given vectors keep their coordinates. Points are paired by index. Two
// empty vectors give zero centres, the identity and rmsd 0.
Rigid_fit fit_onto(const std::vector<Point_3D_impl>& reference, const std::vector<Point_3D_impl>& moving)
{
    CX_REQUIRE(reference.size() == moving.size(), "A fit pairs each point with one other.");
    const int n = int(reference.size());
    double** sets[2] = {MatInit(3, n), MatInit(3, n)};
    for (int set = 0; set < 2; ++set)
        for (int k = 0; k < n; ++k) {
            // The reference must be the first set, because qcp_superpose turns the second onto the
            // first.
            const Point_3D_impl& p = (set == 0 ? reference : moving)[k];
            sets[set][0][k] = p.x();
            sets[set][1][k] = p.y();
            sets[set][2][k] = p.z();
        }
    Rigid_fit fit;
    // Both centres are requested because moved() needs them along with the rotation.
    fit.rmsd =
        qcp_superpose(sets[0], sets[1], n, fit.rotation, nullptr, &fit.reference_centre[0], &fit.reference_centre[1],
                      &fit.reference_centre[2], &fit.moving_centre[0], &fit.moving_centre[1], &fit.moving_centre[2]);
    matrix_release(sets[0]);
    matrix_release(sets[1]);
    return fit;
}

} // namespace CX
