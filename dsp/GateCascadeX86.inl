// The gate's hold cascade with the envelope smoother for x86 processors, compiled once per
// instruction set: GateKernelsX86.h includes this file with ZUL5_CASCADE_ISA (the namespace),
// ZUL5_CASCADE_TARGET (the function attribute) and ZUL5_CASCADE_MASKS (1 where AVX-512's
// masked operations are available) defined. Private to the gate's kernels (GateKernels.h),
// which hold the portable version and the reasoning behind the wavefront; every version
// produces the same bits.
//
// Compared with the portable version:
// - four stages per register instead of two;
// - the smoothing step S + (x - S) * c as one fused multiply-add. The product (x - S) * c of
//   two 24-bit significands is exact in double, so the fused operation rounds exactly like the
//   separate multiply and add;
// - stages and envelope are kept with the rounding constant added (biased): for a value in
//   [1, 2] at float precision that sum is exact, the unbiased value is one subtraction away,
//   and biasing a new result is its rounding to float. So each step rounds with one addition,
//   and the subtraction that unbiases its input runs beside the one that forms x - S, which
//   shortens the chain from one sample to the next.
// Same preconditions: all values in [1, 2], coefficients in (0, 1].
// No include guard: included once per instruction set.

namespace gate_kernels::ZUL5_CASCADE_ISA {

// Adding 1.5 * 2^29 to a double in [1, 2] rounds it to float precision: the spacing of doubles
// near the sum is 2^-23, that of floats in [1, 2), and the tie goes to even as in the
// conversion to float.
constexpr double kFloatRounder = 805306368.0;
// One float step in [1, 2), which is also one double step near the biased values; so a biased
// value less or more this is the float below or above it.
constexpr double kFloatStep = 1.0 / 8388608.0;
// The smallest step a smoothing step with Coef (> 0) takes once converging: one float step
// over Coef, so that the product is one float step (to within the rounding of this quotient,
// which the rounding of the sum to float removes).
inline double ConvergingStep(double Coef) { return kFloatStep / Coef; }

constexpr int kStages = 10;
constexpr int kRegisters = 3;  // lanes j, j + 3, j + 6, j + 9; stages 10 and 11 are spare
constexpr int kLag = kStages - 1;

// The hold coefficient, and the least fall of a stage before it (see ConvergingStep), negated.
struct THoldStep {
  __m256d Coef;
  __m256d Fall;
};

// Rising input taken at once, falling input approached by Coef (see the portable version);
// stage and input biased. A fall shorter than the least fall makes a product below one float
// step, which converging turns into a step of exactly one float step (to the float below the
// stage, which is not below the input). So the result is either the smoothing step or, for such
// a short fall and for a rising or equal input, the larger of the float below the stage and the
// input. That choice depends only on the fall, and its comparison runs beside the smoothing
// step: the chain from one sample to the next is the plain step (subtraction, fused
// multiply-add, rounding addition) and the choice, which with AVX-512 is part of the addition
// (a masked add keeps the other choice where the mask is clear).
ZUL5_CASCADE_TARGET inline __m256d HoldStage(__m256d Stage, __m256d Input, const THoldStep& Step) {
  const __m256d rounder = _mm256_set1_pd(kFloatRounder);
  const __m256d fall = _mm256_sub_pd(Input, Stage);
  const __m256d smoothed = _mm256_fmadd_pd(fall, Step.Coef, _mm256_sub_pd(Stage, rounder));
  const __m256d stepped = _mm256_max_pd(_mm256_sub_pd(Stage, _mm256_set1_pd(kFloatStep)), Input);
#if ZUL5_CASCADE_MASKS
  return _mm256_mask_add_pd(stepped, _mm256_cmp_pd_mask(fall, Step.Fall, _CMP_NGT_UQ), smoothed, rounder);
#else
  return _mm256_blendv_pd(_mm256_add_pd(smoothed, rounder), stepped, _mm256_cmp_pd(fall, Step.Fall, _CMP_GT_OQ));
#endif
}

// Stage 3l of register 0 takes stage 3l - 1, lane l - 1 of register 2; lane 0 the new sample.
ZUL5_CASCADE_TARGET inline __m256d FirstInputs(__m256d Last, double Sample) {
  const __m256d rotated = _mm256_permute4x64_pd(Last, _MM_SHUFFLE(2, 1, 0, 3));
  return _mm256_blend_pd(rotated, _mm256_set1_pd(Sample), 0x1);
}

ZUL5_CASCADE_TARGET inline void Advance(__m256d* Stages, double Sample, const THoldStep& Coef) {
  const __m256d first = FirstInputs(Stages[2], Sample);
  Stages[2] = HoldStage(Stages[2], Stages[1], Coef);
  Stages[1] = HoldStage(Stages[1], Stages[0], Coef);
  Stages[0] = HoldStage(Stages[0], first, Coef);
}

// Advances only the stages whose sample (step - stage) lies within the block.
ZUL5_CASCADE_TARGET inline void AdvanceMasked(__m256d* Stages, double Sample, const THoldStep& Coef,
                                           std::int32_t Step, std::int32_t Count) {
  const __m256d newest = _mm256_set1_pd(static_cast<double>(Step));
  const __m256d oldest = _mm256_set1_pd(static_cast<double>(Step) - static_cast<double>(Count));
  const __m256d first = FirstInputs(Stages[2], Sample);
  for (int j = kRegisters - 1; j >= 0; --j) {
    const double stage = static_cast<double>(j);
    const __m256d index = _mm256_set_pd(stage + 9.0, stage + 6.0, stage + 3.0, stage);
    const __m256d active = _mm256_and_pd(_mm256_cmp_pd(index, newest, _CMP_LE_OQ),
                                         _mm256_cmp_pd(index, oldest, _CMP_GT_OQ));
    const __m256d next = HoldStage(Stages[j], j > 0 ? Stages[j - 1] : first, Coef);
    Stages[j] = _mm256_blendv_pd(Stages[j], next, active);
  }
}

ZUL5_CASCADE_TARGET inline __m128d LastStage(const __m256d* Stages) {
  return _mm256_castpd256_pd128(_mm256_permute4x64_pd(Stages[0], _MM_SHUFFLE(3, 3, 3, 3)));
}

// The envelope, biased as the held value and also unbiased (the output, and the addend of the
// next step).
struct TEnvelope {
  __m128d Biased;
  __m128d Unbiased;
};

ZUL5_CASCADE_TARGET inline TEnvelope MakeEnvelope(__m128d Biased) {
  return {Biased, _mm_sub_sd(Biased, _mm_set_sd(kFloatRounder))};
}

// Attack coefficient when the held value is above the envelope, decay otherwise. Converging
// (see the portable version): a rise shorter than AttackStep or a fall shorter than DecayStep
// would make a product below one float step, and the envelope then moves by exactly one float
// step towards the held value (an equal held value leaves it as it is). As in HoldStage, that
// choice is made from the step beside the smoothing step. NegativeDecayStep is -DecayStep.
ZUL5_CASCADE_TARGET inline TEnvelope Smooth(__m128d Held, TEnvelope Envelope, __m128d Attack, __m128d Decay,
                                            __m128d AttackStep, __m128d NegativeDecayStep) {
  const __m128d floatStep = _mm_set_sd(kFloatStep);
  const __m128d rounder = _mm_set_sd(kFloatRounder);
  const __m128d step = _mm_sub_sd(Held, Envelope.Biased);
  const __m128d smoothed = _mm_fmadd_sd(step, _mm_blendv_pd(Attack, Decay, step), Envelope.Unbiased);
  const __m128d stepped = _mm_min_sd(_mm_max_sd(_mm_sub_sd(Envelope.Biased, floatStep), Held),
                                     _mm_add_sd(Envelope.Biased, floatStep));
#if ZUL5_CASCADE_MASKS
  const __mmask8 longStep = _mm_cmp_sd_mask(step, NegativeDecayStep, _CMP_NGT_UQ) |
                            _mm_cmp_sd_mask(step, AttackStep, _CMP_NLT_UQ);
  return MakeEnvelope(_mm_mask_add_sd(stepped, longStep, smoothed, rounder));
#else
  const __m128d shortStep =
      _mm_and_pd(_mm_cmp_sd(step, NegativeDecayStep, _CMP_GT_OQ), _mm_cmp_sd(step, AttackStep, _CMP_LT_OQ));
  return MakeEnvelope(_mm_blendv_pd(_mm_add_sd(smoothed, rounder), stepped, shortStep));
#endif
}

// The output of one step: the envelope value as a float.
// The smoother's coefficients of one sample and their least steps (see ConvergingStep).
struct TSmootherCoefs {
  __m128d Attack;
  __m128d Decay;
  __m128d AttackStep;
  __m128d NegativeDecayStep;
};

ZUL5_CASCADE_TARGET inline TSmootherCoefs SmootherCoefs(double AttackCoef, double DecayCoef) {
  return {_mm_set_sd(AttackCoef), _mm_set_sd(DecayCoef), _mm_set_sd(ConvergingStep(AttackCoef)),
          _mm_set_sd(-ConvergingStep(DecayCoef))};
}

ZUL5_CASCADE_TARGET inline TEnvelope Smooth(__m128d Held, TEnvelope Envelope, const TSmootherCoefs& Coefs) {
  return Smooth(Held, Envelope, Coefs.Attack, Coefs.Decay, Coefs.AttackStep, Coefs.NegativeDecayStep);
}

ZUL5_CASCADE_TARGET inline float Output(const TEnvelope& Envelope) {
  return static_cast<float>(_mm_cvtsd_f64(Envelope.Unbiased));
}

// Work[0..Count): hold-stage inputs in, envelope values out. Stages: the ten stage values.
// Produce(First, Count) fills Work[First .. First + Count) with inputs a few steps before the
// cascade takes them and answers whether they lie in [1, 2]; producing them inside the loop
// lets the detector's work run in the shadow of the cascade's dependency chain. (A producer
// that does nothing and answers true runs the cascade on inputs already in Work.) Answers
// whether every input was in range; when not, the results are not valid.
// SmootherOf(i) gives sample i's smoother coefficients (TSmootherCoefs).
template <typename TProduce, typename TSmootherOf>
ZUL5_CASCADE_TARGET bool RunHoldCascadeWith(double* StageValues, double& EnvelopeValue, double HoldCoef,
                                            const TSmootherOf& SmootherOf, float* Work, std::int32_t Count,
                                            TProduce&& Produce) {
  constexpr std::int32_t kAhead = 16;  // inputs ready this many samples ahead of the cascade
  std::int32_t produced = Count < kAhead ? Count : kAhead;
  bool inRange = Produce(0, produced);

  const double* s = StageValues;
  const __m256d bias = _mm256_set1_pd(kFloatRounder);
  __m256d stages[kRegisters] = {_mm256_add_pd(_mm256_set_pd(s[9], s[6], s[3], s[0]), bias),
                                _mm256_add_pd(_mm256_set_pd(s[9], s[7], s[4], s[1]), bias),
                                _mm256_add_pd(_mm256_set_pd(s[9], s[8], s[5], s[2]), bias)};
  const THoldStep coef = {_mm256_set1_pd(HoldCoef), _mm256_set1_pd(-ConvergingStep(HoldCoef))};
  TEnvelope envelope = MakeEnvelope(_mm_set_sd(EnvelopeValue + kFloatRounder));

  std::int32_t step = 0;
  for (; step < kLag; ++step) {
    const double sample = step < Count ? static_cast<double>(Work[step]) : 1.0;
    AdvanceMasked(stages, sample + kFloatRounder, coef, step, Count);
  }
  for (; step < Count; ++step) {
    if ((step & 3) == 0 && produced < Count) {
      const std::int32_t next = Count - produced < 4 ? Count - produced : 4;
      inRange = Produce(produced, next) && inRange;
      produced += next;
    }
    Advance(stages, static_cast<double>(Work[step]) + kFloatRounder, coef);
    envelope = Smooth(LastStage(stages), envelope, SmootherOf(step - kLag));
    Work[step - kLag] = Output(envelope);
  }
  for (; step < Count + kLag; ++step) {
    AdvanceMasked(stages, 1.0 + kFloatRounder, coef, step, Count);
    envelope = Smooth(LastStage(stages), envelope, SmootherOf(step - kLag));
    Work[step - kLag] = Output(envelope);
  }

  double lanes[kRegisters][4];
  for (int j = 0; j < kRegisters; ++j) {
    _mm256_storeu_pd(lanes[j], _mm256_sub_pd(stages[j], bias));
  }
  for (int stage = 0; stage < kStages; ++stage) {
    StageValues[stage] = lanes[stage % kRegisters][stage / kRegisters];
  }
  EnvelopeValue = _mm_cvtsd_f64(envelope.Unbiased);
  return inRange;
}

template <typename TProduce>
ZUL5_CASCADE_TARGET bool RunHoldCascade(double* StageValues, double& EnvelopeValue, double HoldCoef,
                                        double AttackCoef, double DecayCoef, float* Work, std::int32_t Count,
                                        TProduce&& Produce) {
  const TSmootherCoefs coefs = SmootherCoefs(AttackCoef, DecayCoef);
  return RunHoldCascadeWith(
      StageValues, EnvelopeValue, HoldCoef, [&coefs](std::int32_t) __attribute__((always_inline)) { return coefs; },
      Work, Count, static_cast<TProduce&&>(Produce));
}

// The plain order for blocks of a few samples: each sample through the ten stages and the
// smoother, all values biased. A fall shorter than the least fall is lengthened to it before
// the smoothing step, which then moves the stage by one float step (see HoldStage).
ZUL5_CASCADE_TARGET inline void RunSequential(double* StageValues, double& EnvelopeValue, double HoldCoef,
                                    double AttackCoef, double DecayCoef, float* Work, std::int32_t Count) {
  const __m128d bias = _mm_set_sd(kFloatRounder);
  const __m128d coef = _mm_set_sd(HoldCoef);
  const __m128d attack = _mm_set_sd(AttackCoef);
  const __m128d decay = _mm_set_sd(DecayCoef);
  const __m128d holdFall = _mm_set_sd(-ConvergingStep(HoldCoef));
  const __m128d attackStep = _mm_set_sd(ConvergingStep(AttackCoef));
  const __m128d negativeDecayStep = _mm_set_sd(-ConvergingStep(DecayCoef));
  __m128d stages[kStages];
  for (int s = 0; s < kStages; ++s) stages[s] = _mm_add_sd(_mm_set_sd(StageValues[s]), bias);
  TEnvelope envelope = MakeEnvelope(_mm_add_sd(_mm_set_sd(EnvelopeValue), bias));
  for (std::int32_t i = 0; i < Count; ++i) {
    __m128d held = _mm_add_sd(_mm_set_sd(static_cast<double>(Work[i])), bias);
    for (__m128d& stage : stages) {
      const __m128d fall = _mm_min_sd(_mm_sub_sd(held, stage), holdFall);
      const __m128d approached = _mm_add_sd(_mm_fmadd_sd(fall, coef, _mm_sub_sd(stage, bias)), bias);
      stage = _mm_max_sd(approached, held);
      held = stage;
    }
    envelope = Smooth(held, envelope, attack, decay, attackStep, negativeDecayStep);
    Work[i] = Output(envelope);
  }
  for (int s = 0; s < kStages; ++s) StageValues[s] = _mm_cvtsd_f64(stages[s]) - kFloatRounder;
  EnvelopeValue = _mm_cvtsd_f64(envelope.Unbiased);
}

// The kernel's entry points as static members, so that the cascade can choose the instruction
// set in one place and call through a type.
struct TCascadeKernel {
  template <typename TProduce>
  ZUL5_CASCADE_TARGET static bool RunHoldCascade(double* StageValues, double& EnvelopeValue, double HoldCoef,
                                                 double AttackCoef, double DecayCoef, float* Work,
                                                 std::int32_t Count, TProduce&& Produce) {
    return ZUL5_CASCADE_ISA::RunHoldCascade(StageValues, EnvelopeValue, HoldCoef, AttackCoef, DecayCoef, Work, Count,
                                            static_cast<TProduce&&>(Produce));
  }
  // RunHoldCascade with sample i's attack and decay coefficients from AttackDecayOf(i)
  // (a pair).
  template <typename TAttackDecayOf, typename TProduce>
  ZUL5_CASCADE_TARGET static bool RunHoldCascadeFrames(double* StageValues, double& EnvelopeValue, double HoldCoef,
                                                       const TAttackDecayOf& AttackDecayOf, float* Work,
                                                       std::int32_t Count, TProduce&& Produce) {
    const auto smootherOf = [&AttackDecayOf](std::int32_t i) __attribute__((always_inline)) {
      const auto [attack, decay] = AttackDecayOf(i);
      return SmootherCoefs(attack, decay);
    };
    return ZUL5_CASCADE_ISA::RunHoldCascadeWith(StageValues, EnvelopeValue, HoldCoef, smootherOf, Work, Count,
                                                static_cast<TProduce&&>(Produce));
  }
  ZUL5_CASCADE_TARGET static void RunSequential(double* StageValues, double& EnvelopeValue, double HoldCoef,
                                                double AttackCoef, double DecayCoef, float* Work,
                                                std::int32_t Count) {
    ZUL5_CASCADE_ISA::RunSequential(StageValues, EnvelopeValue, HoldCoef, AttackCoef, DecayCoef, Work, Count);
  }
};

}  // namespace gate_kernels::ZUL5_CASCADE_ISA
