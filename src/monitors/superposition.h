// Optimal superposition of two sets of points: the least root-mean-square deviation over all
// rotations and the rotation that reaches it, by the quaternion characteristic polynomial
// (Theobald 2005, Acta Cryst. A61:478; Liu, Agrafiotis and Theobald 2010, J. Comput. Chem.
// 31:1561). Coordinates in any one length unit; a set is 3 rows (x, y, z) of n columns.
#pragma once

#include "model/point_3d.h"

#include <vector>

namespace CX
{

// A zero-filled rows x columns matrix as an array of row pointers into one block; Text
// "Failure to allocate ..." when the memory cannot be had.
double** MatInit(int rows, int columns);
// Frees a matrix of MatInit and sets the pointer to null; nothing for null.
void matrix_release(double**& matrix);

// Subtracts the (weighted) mean of the n points from each of them; the centre is written when
// all three outputs are given. Weights may be null (all 1).
void qcp_center(double** coordinates, int n, const double* weights, double* x, double* y, double* z);

// A (row-major 3 x 3) = Σ w·set1_a·set2_b over the points; returns E0 = (G1 + G2) / 2, half the
// (weighted) sum of the squared norms of both sets.
double qcp_inner_product(double* A, double** set1, double** set2, int n, const double* weights);

// The least rmsd for the inner-product matrix A and E0, over the total weight (the number of
// points, or the sum of the weights), and the rotation (row-major 3 x 3) that turns set 2 onto
// set 1. Returns -1 without a rotation when the rmsd lies below a positive minimum score, 0 with
// the identity when no rotation can be determined, else 1.
int qcp_solve(double* rotation, const double* A, double* rmsd, double E0, double total_weight, double minimum_score);

// Centres both sets in place (each centre written when its three outputs are given), and returns
// the least rmsd with the rotation that turns set 2 onto set 1. Weights may be null (all 1).
double qcp_superpose(double** set1, double** set2, int n, double* rotation, const double* weights, double* x1,
                     double* y1, double* z1, double* x2, double* y2, double* z2);

// The least-squares rigid motion of one set of points onto another of the same count: a point
// p goes to rotation·(p − moving_centre) + reference_centre (rotation row-major).
struct Rigid_fit {
    double rotation[9];
    double reference_centre[3];
    double moving_centre[3];
    double rmsd;
    Point_3D_impl moved(const Point_3D& p) const;
};
Rigid_fit fit_onto(const std::vector<Point_3D_impl>& reference, const std::vector<Point_3D_impl>& moving);

} // namespace CX
