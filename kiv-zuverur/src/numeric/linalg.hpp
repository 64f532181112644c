// Complex numbers of the dense matrices, and the Hermitian eigen-solver.
#pragma once

#include <cstddef>
#include <vector>

namespace kiv_zuverur::linalg {

// A complex number: real part, then imaginary part. Equality compares values
// (so -0 equals +0); compare bit patterns where the sign of a zero matters.
struct C {
  double re = 0.0;
  double im = 0.0;

  bool operator==(const C&) const = default;
};

// Each operation is one fixed sequence of roundings: the matrices built from
// them must have the same bits in every build.
constexpr C operator+(C a, C b) { return {a.re + b.re, a.im + b.im}; }
constexpr C operator-(C a, C b) { return {a.re - b.re, a.im - b.im}; }
constexpr C operator-(C a) { return {-a.re, -a.im}; }
// (a.re·b.re − a.im·b.im, a.im·b.re + a.re·b.im): the form every scaling of a
// gate matrix by a complex factor a uses.
constexpr C operator*(C a, C b) { return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im}; }
// Flips the sign bit of the imaginary part.
constexpr C conj(C a) { return {a.re, -a.im}; }

// The eigen-decomposition of a Hermitian n×n matrix.
//
// Eigenvector i is the column vector whose component j is
// Σ_k q[j·n + k]·z[i·n + k]; it has unit length up to rounding and belongs to
// values[i]. No phase convention is imposed on it.
struct Eigh {
  // The eigenvalues in the order the QL iterations leave them (not sorted).
  std::vector<double> values;
  // Row-major n×n: the unitary that brings the matrix to real tridiagonal
  // form (the Householder reflections, then a diagonal change of phases).
  std::vector<C> q;
  // Row-major n×n: row i holds eigenvector i in the columns of `q`.
  std::vector<double> z;
  std::size_t n = 0;
};

// Eigenvalues and eigenvectors of a Hermitian matrix given row-major (entry
// (r, c) at r·n + c; it must hold n·n entries). Householder reduction, a
// change of phases that makes the tridiagonal real, then implicit-shift QL.
// Plain double arithmetic and the correctly rounded square root only, so the
// bits are the same in every build. It never fails: an index whose
// off-diagonal does not become negligible within 64 sweeps is left as it
// stands, and a matrix that is not Hermitian gives the decomposition of the
// entries the reduction reads (the lower triangle of each reduced column,
// each whole trailing block, the real parts of the final diagonal).
Eigh hermitian_eigh(std::vector<C> matrix, std::size_t n);

// The rank of a rows × cols matrix (row-major) by Gaussian elimination with
// partial pivoting; a pivot within 1e-9 of the largest modulus counts as
// zero, so rounding in the entries does not add to the rank.
std::size_t rank(std::vector<C> matrix, std::size_t rows, std::size_t cols);

}  // namespace kiv_zuverur::linalg
