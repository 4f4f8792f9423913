// The curve formula's float result proved from a cheaper evaluation, for the frames of a glide
// that read the formula (a threshold, ratio or knee moving while the gain table is not at hand).
//
// The formula (TCurveShape) evaluates L = float((1 - R) ln T + R ln x) and then
// g = float(e^L / e^(ln(e^(Lk) + e^(k ln x)) / k)) with the C library's exp and log. Here the
// same steps run on the vector exp and log of glibc's libmvec (four levels at a time with AVX2,
// else two), which glibc tests to be within 4 ulps when rounding to nearest. Each rounding to
// float is taken only where an interval around the estimate, wide enough to hold the formula's
// own double result, rounds to a single float: that float is then the formula's result, bit for
// bit. Otherwise the caller evaluates the formula.
//
// The error budget, for x in [1e-20, 1], R in [1, 10], k in [1, 6.03] and T in [1e-4, 1],
// where (1 - R) ln T lies in [0, 83], |ln x| <= 46.1, L in [-461, 83], kL in [-2780, 500],
// k ln x in [-278, 0] and the logarithm of the sum in [-278, 500]:
//  - ln T and ln x from the two libraries differ by under 5 ulps of them, so (1 - R) ln T
//    differs by under 2^-49 of it, and the doubles L is rounded from by under 2^-49
//    (|(1 - R) ln T| + |R ln x|) + 2^-52 |L| (with the roundings of the products and the sum
//    in both); the margin taken is 2^-44 (|(1 - R) ln T| + |R ln x| + |L|) + 2e-14.
//  - With L the same float, the exponent of the final quotient, L - ln(sum)/k, differs by
//    under 2e-12 between the two (e^(k ln x) within 3e-13 relative, e^(Lk) within 4 ulps,
//    their logarithm within 4 ulps of 500, the division's and the subtraction's roundings), and
//    the quotients' relative difference stays under 2^-38; the margin taken is 2^-34.
//  - Far below the threshold e^(Lk) may underflow: it is then below e^-700, while the sum
//    holds e^(k ln x) >= e^-278, so the sum is the same to its last bit.
// The margins are about thirty times these budgets, so they hold for vector functions up to
// about a hundred ulps off. Where libmvec is not part of the platform (Windows), or the rounding
// mode is not to nearest, nothing is proved.
#pragma once

namespace gate_kernels {

class TCurveCertificate {
 public:
  // Whether this platform has the vector functions.
  static bool Available();

  // Whether a shape lies in the ranges the error budget covers.
  static bool Covers(double Threshold, double Ratio, double Exponent) {
    return Threshold >= 1e-4 && Threshold <= 1.0 && Ratio >= 1.0 && Ratio <= 10.0 && Exponent >= 1.0 &&
           Exponent <= 6.03;
  }

  // The formula's results for Count levels, each with its own covered shape (Count at most
  // kBatch). Proved[j] is true where Result[j] holds the formula's result; levels outside
  // [1e-20, 1] are never proved. The steps run over all levels in turn, so that the vector
  // calls of one step do not wait for each other.
  // Baseline keeps to the two-lane SSE2 forms on a processor with AVX2 (for tests).
  static constexpr int kBatch = 64;
  enum class TLanes { Fastest, Baseline };
  static void Gains(int Count, const float* x, const double* Threshold, const double* Ratio, const double* Exponent,
                    float* Result, bool* Proved, TLanes Lanes = TLanes::Fastest);
};

// The same for the smoothing coefficients of a glide's time constants,
// float(1 - e^(-1 / (t fs))): the exponential from libmvec differs from the C library's by
// under 5 ulps of it (at most 1e-15, as it is at most 1), and so does 1 - e^...; a float is
// taken where the interval of 2^-48 (3.6e-15) around the estimate rounds to it alone.
class TSmoothingCertificate {
 public:
  static constexpr int kBatch = TCurveCertificate::kBatch;
  // Coefficients for Count times (at most kBatch) at SampleRate; Proved[j] is true where
  // Result[j] is the exact coefficient. Baseline: as for the curve (for tests).
  using TLanes = TCurveCertificate::TLanes;
  static void Coefs(int Count, const float* Time, float SampleRate, float* Result, bool* Proved,
                    TLanes Lanes = TLanes::Fastest);
};

}  // namespace gate_kernels
