#include "engine/course/data.hpp"

namespace kiv_zuverur::engine::course::data {

namespace {

// The course document, with its units in course order.
constexpr std::string_view kCourse = R"json({
  "schema": "kiv.zuverur.course/1",
  "id": "circuits",
  "locales": [
    "en",
    "zh-CN"
  ],
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Zuverur circuits, checked",
    "zh-CN": "量子线路，逐题检查"
  },
  "summary": {
    "en": "From a first circuit through superposition, entanglement and interference, the standard algorithms, noise and its mitigation, error correction and fault tolerance to resource estimates. Each lesson is a short text and an exercise the engine checks: an exact distribution, the same circuit as a reference, or a statistical test of samples.",
    "zh-CN": "从第一条线路出发，依次学习叠加、纠缠与干涉、标准算法、噪声及其缓解、纠错与容错，直到资源估算。每一课都是一段简短的讲解和一道由引擎检查的练习：精确的分布、与参考线路相同的线路，或对采样结果的统计检验。"
  },
  "units": [
    {
      "id": "first-circuits",
      "title": {
        "en": "First circuits",
        "zh-CN": "第一条线路"
      },
      "lessons": [
        "first-circuit",
        "bit-order"
      ]
    },
    {
      "id": "superposition",
      "title": {
        "en": "Superposition",
        "zh-CN": "叠加"
      },
      "lessons": [
        "superposition",
        "uniform",
        "rotation"
      ]
    },
    {
      "id": "entanglement",
      "title": {
        "en": "Entanglement",
        "zh-CN": "纠缠"
      },
      "lessons": [
        "bell",
        "ghz"
      ]
    },
    {
      "id": "interference",
      "title": {
        "en": "Interference",
        "zh-CN": "干涉"
      },
      "lessons": [
        "phase",
        "kickback"
      ]
    },
    {
      "id": "algorithms",
      "title": {
        "en": "The standard algorithms",
        "zh-CN": "标准算法"
      },
      "lessons": [
        "deutsch-jozsa",
        "bernstein-vazirani",
        "grover",
        "qft",
        "phase-estimation"
      ]
    },
    {
      "id": "noise",
      "title": {
        "en": "Noise and mitigation",
        "zh-CN": "噪声与缓解"
      },
      "lessons": [
        "noise",
        "folding"
      ]
    },
    {
      "id": "error-correction",
      "title": {
        "en": "Error correction",
        "zh-CN": "纠错"
      },
      "lessons": [
        "bit-flip-code",
        "syndrome"
      ]
    },
    {
      "id": "fault-tolerance",
      "title": {
        "en": "Fault tolerance and resources",
        "zh-CN": "容错与资源"
      },
      "lessons": [
        "toffoli",
        "t-count",
        "estimate"
      ]
    }
  ],
  "companions": []
})json";

// least form: the exercises (tasks, starters, intents, constraints, hints,
// references and wrong answers) and the lesson texts are not written yet;
// each lesson carries only the title the outline shows, and the lesson view,
// the exercise check and the hints stay unavailable until they are.
constexpr Row kRows[] = {
    {"first-circuit", R"json({"schema": "kiv.zuverur.exercise/1", "id": "first-circuit", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "A qubit, a gate, a measurement", "zh-CN": "一个量子比特、一个门、一次测量"}})json", "", ""},
    {"bit-order", R"json({"schema": "kiv.zuverur.exercise/1", "id": "bit-order", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Reading the bits", "zh-CN": "读懂比特的顺序"}})json", "", ""},
    {"superposition", R"json({"schema": "kiv.zuverur.exercise/1", "id": "superposition", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Superposition", "zh-CN": "叠加"}})json", "", ""},
    {"uniform", R"json({"schema": "kiv.zuverur.exercise/1", "id": "uniform", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Every outcome at once", "zh-CN": "所有结果同时出现"}})json", "", ""},
    {"rotation", R"json({"schema": "kiv.zuverur.exercise/1", "id": "rotation", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Probabilities other than one half", "zh-CN": "不是二分之一的概率"}})json", "", ""},
    {"bell", R"json({"schema": "kiv.zuverur.exercise/1", "id": "bell", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Two qubits, one answer", "zh-CN": "两个量子比特，一个答案"}})json", "", ""},
    {"ghz", R"json({"schema": "kiv.zuverur.exercise/1", "id": "ghz", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Three in agreement, with the right sign", "zh-CN": "三个比特一致，而且符号正确"}})json", "", ""},
    {"phase", R"json({"schema": "kiv.zuverur.exercise/1", "id": "phase", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "A phase you cannot see, until you interfere", "zh-CN": "看不见的相位，直到干涉发生"}})json", "", ""},
    {"kickback", R"json({"schema": "kiv.zuverur.exercise/1", "id": "kickback", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Phase kickback", "zh-CN": "相位反冲"}})json", "", ""},
    {"deutsch-jozsa", R"json({"schema": "kiv.zuverur.exercise/1", "id": "deutsch-jozsa", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Constant or balanced, in one query", "zh-CN": "常数还是平衡，一次查询见分晓"}})json", "", ""},
    {"bernstein-vazirani", R"json({"schema": "kiv.zuverur.exercise/1", "id": "bernstein-vazirani", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "A hidden string, in one query", "zh-CN": "一次查询找出隐藏的串"}})json", "", ""},
    {"grover", R"json({"schema": "kiv.zuverur.exercise/1", "id": "grover", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Searching by amplitude", "zh-CN": "靠振幅来搜索"}})json", "", ""},
    {"qft", R"json({"schema": "kiv.zuverur.exercise/1", "id": "qft", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "The quantum Fourier transform, and back", "zh-CN": "量子傅里叶变换，以及它的逆"}})json", "", ""},
    {"phase-estimation", R"json({"schema": "kiv.zuverur.exercise/1", "id": "phase-estimation", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Phase estimation", "zh-CN": "相位估计"}})json", "", ""},
    {"noise", R"json({"schema": "kiv.zuverur.exercise/1", "id": "noise", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Every gate is a chance to go wrong", "zh-CN": "每个门都是一次出错的机会"}})json", "", ""},
    {"folding", R"json({"schema": "kiv.zuverur.exercise/1", "id": "folding", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Amplifying noise on purpose", "zh-CN": "有意放大噪声"}})json", "", ""},
    {"bit-flip-code", R"json({"schema": "kiv.zuverur.exercise/1", "id": "bit-flip-code", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Three copies against one flip", "zh-CN": "用三份副本抵御一次翻转"}})json", "", ""},
    {"syndrome", R"json({"schema": "kiv.zuverur.exercise/1", "id": "syndrome", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Finding the flip without reading the data", "zh-CN": "不读数据也能找到翻转"}})json", "", ""},
    {"toffoli", R"json({"schema": "kiv.zuverur.exercise/1", "id": "toffoli", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "A Toffoli from Clifford+T", "zh-CN": "用 Clifford+T 搭建 Toffoli 门"}})json", "", ""},
    {"t-count", R"json({"schema": "kiv.zuverur.exercise/1", "id": "t-count", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "Counting what costs", "zh-CN": "统计真正的代价"}})json", "", ""},
    {"estimate", R"json({"schema": "kiv.zuverur.exercise/1", "id": "estimate", "translations": {"zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"}, "title": {"en": "What a fault-tolerant machine would need", "zh-CN": "容错机器需要什么"}})json", "", ""},
};

// least form: only the interface string the outline uses is written yet;
// `say` answers any other key with the key itself.
constexpr std::string_view kStringsEn = R"json({
  "_meta": {
    "locale": "en",
    "translation": "source"
  },
  "kept": "Your progress is kept only on this device, and nothing is sent anywhere."
})json";

constexpr std::string_view kStringsZhCn = R"json({
  "_meta": {
    "locale": "zh-CN",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "kept": "你的学习进度只保存在这台设备上，不会发送到任何地方。"
})json";

}  // namespace

const Embedded& builtin() {
  static const Embedded texts{kCourse, kRows, kStringsEn, kStringsZhCn};
  return texts;
}

}  // namespace kiv_zuverur::engine::course::data
