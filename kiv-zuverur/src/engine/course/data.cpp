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
  "companions": [
    {
      "id": "quantum-country",
      "title": {
        "en": "Quantum computing for the very curious",
        "zh-CN": "写给好奇者的量子计算"
      },
      "summary": {
        "en": "A free series of essays with spaced-repetition review on quantum computing, its search algorithm and the quantum mechanics behind it.",
        "zh-CN": "一组免费的量子计算随笔，配有间隔重复复习，讲解量子计算、量子搜索算法及其背后的量子力学。"
      },
      "url": "https://quantum.country/",
      "modules": [
        {
          "en": "Quantum computing for the very curious",
          "zh-CN": "写给好奇者的量子计算"
        },
        {
          "en": "How the quantum search algorithm works",
          "zh-CN": "量子搜索算法如何工作"
        },
        {
          "en": "Quantum mechanics distilled",
          "zh-CN": "量子力学精要"
        }
      ]
    }
  ]
})json";

// One row per lesson, in course order: its exercise document, then its
// lesson text in English and in Simplified Chinese.
constexpr Row kRows[] = {
    {"first-circuit",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "first-circuit",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "A qubit, a gate, a measurement",
    "zh-CN": "一个量子比特、一个门、一次测量"
  },
  "task": {
    "en": "Add one gate so that the qubit always reads 1.",
    "zh-CN": "加上一个门，让这个量子比特每次都读出 1。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[1] q;",
    "bit[1] c;",
    "// your gate goes here",
    "c = measure q;"
  ],
  "intent": {
    "distribution": {
      "1": 1.0
    }
  },
  "hints": {
    "en": [
      "A qubit starts in |0⟩; you need a gate that turns |0⟩ into |1⟩.",
      "The gate is x, the quantum NOT: write `x q[0];` before the measurement."
    ],
    "zh-CN": [
      "量子比特从 |0⟩ 开始；你需要一个把 |0⟩ 变成 |1⟩ 的门。",
      "这个门是 x，也就是量子的“非”门：在测量之前写上 `x q[0];`。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[1] q;",
    "bit[1] c;",
    "x q[0];",
    "c = measure q;"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[1] q;",
        "bit[1] c;",
        "h q[0];",
        "c = measure q;"
      ],
      "fails": "intent",
      "note": "h gives 1 only half of the time."
    },
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[1] q;",
        "bit[1] c;",
        "x q[0]",
        "c = measure q;"
      ],
      "fails": "refused",
      "note": "The gate statement has no semicolon, so the program does not read."
    }
  ]
})json",
     R"md(A program for the engine is written in OpenQASM 3. It has three parts: **declarations**, **gates** and **measurements**.

```
OPENQASM 3.0;
include "stdgates.inc";
qubit[1] q;   // one qubit, starting in |0⟩
bit[1] c;     // one classical bit for the result
c = measure q;
```

Every qubit starts in the state |0⟩, and measuring |0⟩ gives the bit 0. A **gate** between the declarations and the measurement changes the state. The gate `x` is the quantum NOT: it turns |0⟩ into |1⟩ and |1⟩ into |0⟩.

In the exercise, add one gate so that the qubit always reads 1.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

量子程序用 OpenQASM 3 编写，分为三部分：**声明**、**门**和**测量**。

```
OPENQASM 3.0;
include "stdgates.inc";
qubit[1] q;   // 一个量子比特，从 |0⟩ 开始
bit[1] c;     // 一个存放结果的经典比特
c = measure q;
```

每个量子比特都从 |0⟩ 态开始，测量 |0⟩ 得到比特 0。在声明和测量之间加上一个**门**，就能改变这个态。`x` 门是量子的“非”门：它把 |0⟩ 变成 |1⟩，把 |1⟩ 变成 |0⟩。

在练习中，加上一个门，让这个量子比特每次都读出 1。
)md"},
    {"bit-order",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "bit-order",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Reading the bits",
    "zh-CN": "读懂比特的顺序"
  },
  "task": {
    "en": "Make the outcome 10: the bit of q[1] is 1 and the bit of q[0] is 0.",
    "zh-CN": "让结果为 10：q[1] 的比特为 1，q[0] 的比特为 0。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[2] q;",
    "bit[2] c;",
    "// your gates go here",
    "c = measure q;"
  ],
  "intent": {
    "distribution": {
      "10": 1.0
    }
  },
  "hints": {
    "en": [
      "An outcome is written with the highest bit first: in 10, c[1] is 1 and c[0] is 0.",
      "Flip q[1] and leave q[0] alone: `x q[1];`."
    ],
    "zh-CN": [
      "结果先写最高位：在 10 中，c[1] 为 1，c[0] 为 0。",
      "翻转 q[1]，不要动 q[0]：`x q[1];`。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[2] q;",
    "bit[2] c;",
    "x q[1];",
    "c = measure q;"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[2] q;",
        "bit[2] c;",
        "x q[0];",
        "c = measure q;"
      ],
      "fails": "intent",
      "note": "Flipping q[0] gives 01: the highest bit is written first."
    }
  ]
})json",
     R"md(With more than one qubit, the order of the bits matters. `c = measure q;` measures q[0] into c[0], q[1] into c[1], and so on; you can also measure one qubit at a time, as in `c[1] = measure q[1];`.

An outcome is written **highest bit first**: for two bits the text `10` means c[1] = 1 and c[0] = 0. This is the usual way to write binary numbers, so `10` is also the number 2.

In the exercise, make the outcome `10`.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

有多个量子比特时，比特的顺序很重要。`c = measure q;` 把 q[0] 测到 c[0]，把 q[1] 测到 c[1]，依此类推；也可以一次测一个量子比特，例如 `c[1] = measure q[1];`。

结果**先写最高位**：对于两个比特，`10` 表示 c[1] = 1、c[0] = 0。这和二进制数的通常写法一样，所以 `10` 也是数 2。

在练习中，让结果为 `10`。
)md"},
    {"superposition",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "superposition",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Superposition",
    "zh-CN": "叠加"
  },
  "task": {
    "en": "Make 0 and 1 each come out with probability one half.",
    "zh-CN": "让 0 和 1 各以二分之一的概率出现。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[1] q;",
    "bit[1] c;",
    "// your gate goes here",
    "c = measure q;"
  ],
  "intent": {
    "distribution": {
      "0": 0.5,
      "1": 0.5
    }
  },
  "hints": {
    "en": [
      "You need equal amplitudes for |0⟩ and |1⟩.",
      "The Hadamard gate h turns |0⟩ into (|0⟩ + |1⟩)/√2."
    ],
    "zh-CN": [
      "你需要 |0⟩ 和 |1⟩ 的振幅相等。",
      "Hadamard 门 h 把 |0⟩ 变成 (|0⟩ + |1⟩)/√2。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[1] q;",
    "bit[1] c;",
    "h q[0];",
    "c = measure q;"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[1] q;",
        "bit[1] c;",
        "x q[0];",
        "c = measure q;"
      ],
      "fails": "intent",
      "note": "x gives 1 every time, not a superposition."
    }
  ]
})json",
     R"md(A qubit's state is a pair of **amplitudes**, α|0⟩ + β|1⟩, with |α|² + |β|² = 1. Measuring gives 0 with probability |α|² and 1 with probability |β|².

The **Hadamard** gate `h` turns |0⟩ into (|0⟩ + |1⟩)/√2: both amplitudes are 1/√2, so each outcome has probability one half. The qubit is in a **superposition**: not secretly 0 or 1, but both amplitudes at once until it is measured.

In the exercise, make 0 and 1 each come out with probability one half.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

一个量子比特的态是一对**振幅**：α|0⟩ + β|1⟩，且 |α|² + |β|² = 1。测量时得到 0 的概率是 |α|²，得到 1 的概率是 |β|²。

**Hadamard** 门 `h` 把 |0⟩ 变成 (|0⟩ + |1⟩)/√2：两个振幅都是 1/√2，所以每个结果的概率都是二分之一。这个量子比特处于**叠加态**：它并不是暗地里是 0 或 1，而是在被测量之前同时具有两个振幅。

在练习中，让 0 和 1 各以二分之一的概率出现。
)md"},
    {"uniform",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "uniform",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Every outcome at once",
    "zh-CN": "所有结果同时出现"
  },
  "task": {
    "en": "Make all eight outcomes of three qubits equally likely.",
    "zh-CN": "让三个量子比特的八种结果出现的可能性相同。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[3] q;",
    "bit[3] c;",
    "// your gates go here",
    "c = measure q;"
  ],
  "intent": {
    "distribution": {
      "000": 0.125,
      "001": 0.125,
      "010": 0.125,
      "011": 0.125,
      "100": 0.125,
      "101": 0.125,
      "110": 0.125,
      "111": 0.125
    }
  },
  "hints": {
    "en": [
      "Three qubits have 2³ = 8 amplitudes; each must have size 1/√8.",
      "Put every qubit in superposition: one h on each."
    ],
    "zh-CN": [
      "三个量子比特有 2³ = 8 个振幅；每个的大小都必须是 1/√8。",
      "让每个量子比特都处于叠加态：每个上面各用一个 h。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[3] q;",
    "bit[3] c;",
    "h q[0];",
    "h q[1];",
    "h q[2];",
    "c = measure q;"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[3] q;",
        "bit[3] c;",
        "h q[0];",
        "h q[1];",
        "c = measure q;"
      ],
      "fails": "intent",
      "note": "q[2] stays 0, so only four outcomes appear."
    }
  ]
})json",
     R"md(Several qubits together form a **tensor product**: n qubits have 2ⁿ amplitudes, one for each bit string. Two qubits have four (00, 01, 10, 11), three have eight.

A gate on one qubit acts on its factor only. An `h` on each of n qubits gives every one of the 2ⁿ strings the amplitude 1/√2ⁿ, so all outcomes are equally likely.

In the exercise, make all eight outcomes of three qubits equally likely.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

多个量子比特合在一起构成**张量积**：n 个量子比特有 2ⁿ 个振幅，每个比特串对应一个。两个量子比特有四个（00、01、10、11），三个有八个。

作用在一个量子比特上的门只影响它自己的那一个因子。对 n 个量子比特各作用一个 `h`，每个比特串都得到振幅 1/√2ⁿ，所以所有结果出现的可能性都相同。

在练习中，让三个量子比特的八种结果出现的可能性相同。
)md"},
    {"rotation",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "rotation",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Probabilities other than one half",
    "zh-CN": "不是二分之一的概率"
  },
  "task": {
    "en": "With one ry rotation, make 1 come out with probability 1/4.",
    "zh-CN": "只用一个 ry 旋转，让 1 以 1/4 的概率出现。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[1] q;",
    "bit[1] c;",
    "// one ry rotation goes here",
    "c = measure q;"
  ],
  "intent": {
    "distribution": {
      "0": 0.75,
      "1": 0.25
    }
  },
  "constraints": {
    "allow": [
      "ry"
    ],
    "counts": {
      "ry": {
        "min": 1,
        "max": 1
      }
    }
  },
  "hints": {
    "en": [
      "After ry(θ) on |0⟩, the probability of 1 is sin²(θ/2).",
      "sin²(θ/2) = 1/4 when θ/2 = π/6, so θ = π/3: `ry(pi/3) q[0];`."
    ],
    "zh-CN": [
      "在 |0⟩ 上作用 ry(θ) 之后，得到 1 的概率是 sin²(θ/2)。",
      "当 θ/2 = π/6 时 sin²(θ/2) = 1/4，所以 θ = π/3：`ry(pi/3) q[0];`。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[1] q;",
    "bit[1] c;",
    "ry(pi/3) q[0];",
    "c = measure q;"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[1] q;",
        "bit[1] c;",
        "ry(pi/2) q[0];",
        "c = measure q;"
      ],
      "fails": "intent",
      "note": "ry(π/2) gives 1 with probability one half."
    },
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[1] q;",
        "bit[1] c;",
        "ry(pi/6) q[0];",
        "ry(pi/6) q[0];",
        "c = measure q;"
      ],
      "fails": "constraint",
      "note": "Two rotations reach the right probability, but the exercise asks for one."
    }
  ]
})json",
     R"md(Not every superposition is half and half. The rotation `ry(θ)` turns |0⟩ into cos(θ/2)|0⟩ + sin(θ/2)|1⟩, so the probability of reading 1 is **sin²(θ/2)**.

θ = π gives 1 every time, like `x`; θ = π/2 gives one half, like `h`. Angles are written in radians, and `pi` names π: `ry(pi/3) q[0];`.

In the exercise, with exactly one `ry`, make 1 come out with probability 1/4.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

叠加并不总是一半对一半。旋转 `ry(θ)` 把 |0⟩ 变成 cos(θ/2)|0⟩ + sin(θ/2)|1⟩，所以读出 1 的概率是 **sin²(θ/2)**。

θ = π 时每次都得到 1，就像 `x`；θ = π/2 时得到二分之一，就像 `h`。角度以弧度表示，`pi` 表示 π：`ry(pi/3) q[0];`。

在练习中，只用一个 `ry`，让 1 以 1/4 的概率出现。
)md"},
    {"bell",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "bell",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Two qubits, one answer",
    "zh-CN": "两个量子比特，一个答案"
  },
  "task": {
    "en": "Make 00 and 11 each come out with probability one half, and never 01 or 10.",
    "zh-CN": "让 00 和 11 各以二分之一的概率出现，并且永远不出现 01 或 10。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[2] q;",
    "bit[2] c;",
    "// your gates go here",
    "c = measure q;"
  ],
  "intent": {
    "distribution": {
      "00": 0.5,
      "11": 0.5
    }
  },
  "hints": {
    "en": [
      "Put q[0] in superposition first.",
      "Then let q[0] control a NOT on q[1]: `cx q[0], q[1];`."
    ],
    "zh-CN": [
      "先让 q[0] 处于叠加态。",
      "然后让 q[0] 控制 q[1] 上的非门：`cx q[0], q[1];`。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[2] q;",
    "bit[2] c;",
    "h q[0];",
    "cx q[0], q[1];",
    "c = measure q;"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[2] q;",
        "bit[2] c;",
        "h q[0];",
        "h q[1];",
        "c = measure q;"
      ],
      "fails": "intent",
      "note": "Two separate superpositions give all four outcomes: the qubits are not entangled."
    }
  ]
})json",
     R"md(The controlled-NOT `cx q[0], q[1];` flips q[1] when q[0] is 1 and leaves it alone when q[0] is 0. Applied to a control in superposition, it makes a state that is not a product of two single-qubit states: an **entangled** state.

The Bell state (|00⟩ + |11⟩)/√2 gives 00 or 11, each half the time, and never 01 or 10: the two bits always agree, though each one alone is random.

In the exercise, make 00 and 11 each come out with probability one half.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

受控非门 `cx q[0], q[1];` 在 q[0] 为 1 时翻转 q[1]，在 q[0] 为 0 时不动它。当控制位处于叠加态时，它会产生一个无法写成两个单量子比特态之积的态：**纠缠**态。

Bell 态 (|00⟩ + |11⟩)/√2 各以一半的概率给出 00 或 11，永远不会给出 01 或 10：两个比特总是一致，尽管每一个单独看都是随机的。

在练习中，让 00 和 11 各以二分之一的概率出现。
)md"},
    {"ghz",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "ghz",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Three in agreement, with the right sign",
    "zh-CN": "三个比特一致，而且符号正确"
  },
  "task": {
    "en": "Prepare (|000⟩ + |111⟩)/√2 with the plus sign; the check compares the state, not only the outcomes.",
    "zh-CN": "制备带加号的 (|000⟩ + |111⟩)/√2；检查比较的是态，而不只是结果。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[3] q;",
    "bit[3] c;",
    "// your gates go here",
    "c = measure q;"
  ],
  "intent": {
    "prepares": "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nbit[3] c;\nh q[0];\ncx q[0], q[1];\ncx q[0], q[2];\nc = measure q;\n"
  },
  "hints": {
    "en": [
      "Start as for the Bell pair, then spread the agreement to q[2].",
      "A z on q[0] after the cx gates would flip the sign to minus: leave it out."
    ],
    "zh-CN": [
      "先像 Bell 对那样开始，再把这种一致扩展到 q[2]。",
      "在 cx 门之后对 q[0] 作用 z 会把符号变成减号：不要加它。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[3] q;",
    "bit[3] c;",
    "h q[0];",
    "cx q[0], q[1];",
    "cx q[0], q[2];",
    "c = measure q;"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[3] q;",
        "bit[3] c;",
        "h q[0];",
        "cx q[0], q[1];",
        "cx q[0], q[2];",
        "z q[0];",
        "c = measure q;"
      ],
      "fails": "intent",
      "note": "The outcomes are right, but z makes the sign minus."
    },
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[3] q;",
        "bit[3] c;",
        "h q[0];",
        "cx q[0], q[1];",
        "c = measure q;"
      ],
      "fails": "intent",
      "note": "q[2] is never entangled, so it stays 0."
    }
  ]
})json",
     R"md(Amplitudes are complex numbers, and their **relative phase** matters even when the probabilities do not show it. (|000⟩ + |111⟩)/√2 and (|000⟩ − |111⟩)/√2 give exactly the same outcomes, 000 or 111 half the time each, yet they are different states: a later gate can tell them apart.

This exercise is checked on the **state** your program prepares, not on its outcomes, so the sign counts.

In the exercise, prepare the three-qubit GHZ state (|000⟩ + |111⟩)/√2 with the plus sign.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

振幅是复数，即使概率看不出来，它们之间的**相对相位**也很重要。(|000⟩ + |111⟩)/√2 和 (|000⟩ − |111⟩)/√2 给出的结果完全一样，都是各以一半的概率得到 000 或 111，但它们是不同的态：后面的门可以把它们区分开。

这道练习检查的是你的程序制备的**态**，而不是它的结果，所以符号很重要。

在练习中，制备带加号的三量子比特 GHZ 态 (|000⟩ + |111⟩)/√2。
)md"},
    {"phase",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "phase",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "A phase you cannot see, until you interfere",
    "zh-CN": "看不见的相位，直到干涉发生"
  },
  "task": {
    "en": "Using only h and z, make the qubit read 1 every time.",
    "zh-CN": "只用 h 和 z，让这个量子比特每次都读出 1。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[1] q;",
    "bit[1] c;",
    "// only h and z",
    "c = measure q;"
  ],
  "intent": {
    "distribution": {
      "1": 1.0
    }
  },
  "constraints": {
    "allow": [
      "h",
      "z"
    ]
  },
  "hints": {
    "en": [
      "z changes only the sign of |1⟩; on its own it changes no probability.",
      "Put z between two h gates: h, z, h together act as x."
    ],
    "zh-CN": [
      "z 只改变 |1⟩ 的符号；单独使用时它不改变任何概率。",
      "把 z 放在两个 h 门之间：h、z、h 合起来的作用就是 x。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[1] q;",
    "bit[1] c;",
    "h q[0];",
    "z q[0];",
    "h q[0];",
    "c = measure q;"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[1] q;",
        "bit[1] c;",
        "h q[0];",
        "h q[0];",
        "c = measure q;"
      ],
      "fails": "intent",
      "note": "Two h gates undo each other, so the qubit reads 0."
    },
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[1] q;",
        "bit[1] c;",
        "x q[0];",
        "c = measure q;"
      ],
      "fails": "constraint",
      "note": "x reads 1, but the exercise allows only h and z."
    }
  ]
})json",
     R"md(The gate `z` multiplies the amplitude of |1⟩ by −1 and leaves |0⟩ alone. On its own it changes no probability, so a measurement cannot see it.

**Interference** makes it visible. `h` sends |0⟩ to (|0⟩ + |1⟩)/√2 and |1⟩ to (|0⟩ − |1⟩)/√2. After a `z`, a second `h` adds the amplitudes so that those of |0⟩ cancel and those of |1⟩ reinforce.

In the exercise, with only `h` and `z`, make the qubit read 1 every time.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

`z` 门把 |1⟩ 的振幅乘以 −1，不改变 |0⟩。单独使用时它不改变任何概率，所以测量看不出它。

**干涉**让它变得可见。`h` 把 |0⟩ 变成 (|0⟩ + |1⟩)/√2，把 |1⟩ 变成 (|0⟩ − |1⟩)/√2。作用 `z` 之后，再用一个 `h` 把振幅相加，使 |0⟩ 的振幅相互抵消，|1⟩ 的振幅相互加强。

在练习中，只用 `h` 和 `z`，让这个量子比特每次都读出 1。
)md"},
    {"kickback",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "kickback",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Phase kickback",
    "zh-CN": "相位反冲"
  },
  "task": {
    "en": "Without an x on q[0], make q[0] end in |1⟩ while q[1] stays in |−⟩.",
    "zh-CN": "不对 q[0] 使用 x，让 q[0] 最终处于 |1⟩，同时 q[1] 保持在 |−⟩。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[2] q;",
    "bit[1] c;",
    "// q[1] is prepared in |−⟩",
    "x q[1];",
    "h q[1];",
    "// your gates on q[0] and a cx go here",
    "c[0] = measure q[0];"
  ],
  "intent": {
    "prepares": "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[1] c;\nx q[0];\nx q[1];\nh q[1];\nc[0] = measure q[0];\n"
  },
  "constraints": {
    "allow": [
      "h",
      "x",
      "cx"
    ],
    "counts": {
      "x": {
        "max": 1
      },
      "cx": {
        "min": 1
      }
    }
  },
  "hints": {
    "en": [
      "A cx whose target is in |−⟩ gives its control a minus sign when the control is 1.",
      "Put q[0] in |+⟩ with h, apply `cx q[0], q[1];`, then h on q[0] again."
    ],
    "zh-CN": [
      "当 cx 的目标处于 |−⟩ 时，控制位为 1 的部分会得到一个负号。",
      "先用 h 让 q[0] 处于 |+⟩，作用 `cx q[0], q[1];`，再对 q[0] 作用一次 h。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[2] q;",
    "bit[1] c;",
    "x q[1];",
    "h q[1];",
    "h q[0];",
    "cx q[0], q[1];",
    "h q[0];",
    "c[0] = measure q[0];"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[2] q;",
        "bit[1] c;",
        "x q[1];",
        "h q[1];",
        "h q[0];",
        "cx q[0], q[1];",
        "c[0] = measure q[0];"
      ],
      "fails": "intent",
      "note": "Without the last h, q[0] is left in |−⟩, not |1⟩."
    },
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[2] q;",
        "bit[1] c;",
        "x q[1];",
        "h q[1];",
        "x q[0];",
        "c[0] = measure q[0];"
      ],
      "fails": "constraint",
      "note": "The state is right, but it uses a second x and no cx: there is no kickback."
    }
  ]
})json",
     R"md(A controlled gate does not only act on its target. When the target is an **eigenstate** of the gate, the target stays as it is and the eigenvalue's phase lands on the control: this is **phase kickback**.

The state |−⟩ = (|0⟩ − |1⟩)/√2 is an eigenstate of x with eigenvalue −1. So `cx` with its target in |−⟩ multiplies the control's |1⟩ part by −1, which is a `z` on the control.

In the exercise, without an `x` on q[0], make q[0] end in |1⟩ while q[1] stays in |−⟩.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

受控门并不只作用于它的目标。当目标处于该门的**本征态**时，目标保持不变，而本征值的相位落到控制位上：这就是**相位反冲**。

态 |−⟩ = (|0⟩ − |1⟩)/√2 是 x 的本征态，本征值为 −1。所以当目标处于 |−⟩ 时，`cx` 会把控制位的 |1⟩ 部分乘以 −1，这相当于在控制位上作用一个 `z`。

在练习中，不对 q[0] 使用 `x`，让 q[0] 最终处于 |1⟩，同时 q[1] 保持在 |−⟩。
)md"},
    {"deutsch-jozsa",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "deutsch-jozsa",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Constant or balanced, in one query",
    "zh-CN": "常数还是平衡，一次查询见分晓"
  },
  "task": {
    "en": "Write the circuit around the given balanced oracle, which stays unchanged, so that the inputs read 11.",
    "zh-CN": "围绕给定的平衡预言机写出线路（预言机保持不变），使输入比特读出 11。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[3] q;",
    "bit[2] c;",
    "// prepare the inputs and the target here",
    "// the balanced oracle: leave it as it is",
    "cx q[0], q[2];",
    "cx q[1], q[2];",
    "// and finish here",
    "c[0] = measure q[0];",
    "c[1] = measure q[1];"
  ],
  "intent": {
    "distribution": {
      "11": 1.0
    }
  },
  "constraints": {
    "allow": [
      "h",
      "x",
      "cx"
    ],
    "counts": {
      "cx": {
        "min": 2,
        "max": 2
      },
      "x": {
        "max": 1
      }
    }
  },
  "hints": {
    "en": [
      "The target q[2] must start in |−⟩ so that the oracle writes its answer into a phase.",
      "Put both inputs in superposition with h before the oracle.",
      "After the oracle, h on each input turns the phases back into bits."
    ],
    "zh-CN": [
      "目标 q[2] 必须从 |−⟩ 开始，这样预言机会把答案写进相位。",
      "在预言机之前，用 h 让两个输入都处于叠加态。",
      "预言机之后，对每个输入作用 h，把相位变回比特。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[3] q;",
    "bit[2] c;",
    "x q[2];",
    "h q[0];",
    "h q[1];",
    "h q[2];",
    "cx q[0], q[2];",
    "cx q[1], q[2];",
    "h q[0];",
    "h q[1];",
    "c[0] = measure q[0];",
    "c[1] = measure q[1];"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[3] q;",
        "bit[2] c;",
        "h q[0];",
        "h q[1];",
        "h q[2];",
        "cx q[0], q[2];",
        "cx q[1], q[2];",
        "h q[0];",
        "h q[1];",
        "c[0] = measure q[0];",
        "c[1] = measure q[1];"
      ],
      "fails": "intent",
      "note": "The target starts in |+⟩, not |−⟩, so no phase comes back and the inputs read 00."
    },
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[3] q;",
        "bit[2] c;",
        "x q[2];",
        "x q[2];",
        "x q[2];",
        "h q[0];",
        "h q[1];",
        "h q[2];",
        "cx q[0], q[2];",
        "cx q[1], q[2];",
        "h q[0];",
        "h q[1];",
        "c[0] = measure q[0];",
        "c[1] = measure q[1];"
      ],
      "fails": "constraint",
      "note": "Three x gates do the work of one; the exercise allows one."
    }
  ]
})json",
     R"md(A function f from n bits to one bit is **constant** if it gives the same bit everywhere and **balanced** if it gives 0 on exactly half of the inputs. An **oracle** computes f into a target qubit: |x⟩|y⟩ → |x⟩|y ⊕ f(x)⟩.

With the target in |−⟩, the oracle only adds the phase (−1)^f(x) (phase kickback). With the inputs in uniform superposition before it and `h` on each after it, a constant f gives all zeros, and a balanced f never does: one query decides.

In the exercise, write the circuit around the given balanced oracle, which stays unchanged, so that the inputs read 11.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

一个从 n 个比特到一个比特的函数 f，如果处处给出同一个比特就是**常数**函数，如果恰好在一半的输入上给出 0 就是**平衡**函数。**预言机**把 f 计算到目标量子比特中：|x⟩|y⟩ → |x⟩|y ⊕ f(x)⟩。

当目标处于 |−⟩ 时，预言机只加上相位 (−1)^f(x)（相位反冲）。在它之前让输入处于均匀叠加态，在它之后对每个输入作用 `h`，常数函数会得到全零，平衡函数则永远不会：一次查询就能判定。

在练习中，围绕给定的平衡预言机写出线路（预言机保持不变），使输入比特读出 11。
)md"},
    {"bernstein-vazirani",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "bernstein-vazirani",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "A hidden string, in one query",
    "zh-CN": "一次查询找出隐藏的串"
  },
  "task": {
    "en": "Around the given oracle, write the circuit whose inputs read the hidden string s in one query.",
    "zh-CN": "围绕给定的预言机写出线路，只查询一次，让输入比特读出隐藏的串 s。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[4] q;",
    "bit[3] c;",
    "// prepare the inputs and the target here",
    "// the oracle of the hidden string: leave it as it is",
    "cx q[0], q[3];",
    "cx q[2], q[3];",
    "// and finish here",
    "c[0] = measure q[0];",
    "c[1] = measure q[1];",
    "c[2] = measure q[2];"
  ],
  "intent": {
    "distribution": {
      "101": 1.0
    }
  },
  "constraints": {
    "allow": [
      "h",
      "x",
      "cx"
    ],
    "counts": {
      "cx": {
        "min": 2,
        "max": 2
      },
      "x": {
        "max": 1
      }
    }
  },
  "hints": {
    "en": [
      "The same shape as Deutsch–Jozsa: the target in |−⟩, the inputs in superposition.",
      "After the oracle, h on each input reads the string straight out."
    ],
    "zh-CN": [
      "结构与 Deutsch–Jozsa 相同：目标处于 |−⟩，输入处于叠加态。",
      "预言机之后，对每个输入作用 h，就能直接读出这个串。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[4] q;",
    "bit[3] c;",
    "x q[3];",
    "h q[0];",
    "h q[1];",
    "h q[2];",
    "h q[3];",
    "cx q[0], q[3];",
    "cx q[2], q[3];",
    "h q[0];",
    "h q[1];",
    "h q[2];",
    "c[0] = measure q[0];",
    "c[1] = measure q[1];",
    "c[2] = measure q[2];"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[4] q;",
        "bit[3] c;",
        "x q[3];",
        "h q[0];",
        "h q[1];",
        "h q[2];",
        "h q[3];",
        "cx q[0], q[3];",
        "cx q[2], q[3];",
        "c[0] = measure q[0];",
        "c[1] = measure q[1];",
        "c[2] = measure q[2];"
      ],
      "fails": "intent",
      "note": "Without the last h gates the phases never become bits, and every string is equally likely."
    }
  ]
})json",
     R"md(Suppose f(x) = s · x mod 2 for a hidden bit string s. Classically you need n queries, one per bit of s. The circuit of the last lesson finds all of s in **one** query: after the phases (−1)^(s·x), `h` on each input turns the superposition into exactly |s⟩.

The oracle here adds the bits of s that are 1 into the target with one `cx` each.

In the exercise, write the circuit around the given oracle so that the inputs read the hidden string s.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

设对某个隐藏的比特串 s，有 f(x) = s · x mod 2。经典方法需要 n 次查询，s 的每一位一次。上一课的线路只需**一次**查询就能找出整个 s：得到相位 (−1)^(s·x) 之后，对每个输入作用 `h`，叠加态恰好变成 |s⟩。

这里的预言机把 s 中为 1 的那些位各用一个 `cx` 加到目标上。

在练习中，围绕给定的预言机写出线路，让输入比特读出隐藏的串 s。
)md"},
    {"grover",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "grover",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Searching by amplitude",
    "zh-CN": "靠振幅来搜索"
  },
  "task": {
    "en": "With one round of an oracle that marks 11 and the diffusion step, find 11 every time; no two gates may cancel.",
    "zh-CN": "用一轮标记 11 的预言机和扩散步骤，每次都找到 11；不能有相互抵消的门。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[2] q;",
    "bit[2] c;",
    "// the uniform superposition, the oracle (one cz) and the diffusion go here",
    "c = measure q;"
  ],
  "intent": {
    "distribution": {
      "11": 1.0
    }
  },
  "constraints": {
    "allow": [
      "h",
      "x",
      "z",
      "cz"
    ],
    "counts": {
      "cz": {
        "min": 2,
        "max": 2
      }
    },
    "no_smells": [
      "cancels",
      "merges",
      "does_nothing"
    ]
  },
  "hints": {
    "en": [
      "Start from the uniform superposition; the oracle `cz q[0], q[1];` flips the sign of 11.",
      "Diffusion is a reflection about the mean: h on both, a sign flip of 00, h on both.",
      "Flipping the sign of every state but 00 is z on each qubit followed by a cz."
    ],
    "zh-CN": [
      "从均匀叠加态开始；预言机 `cz q[0], q[1];` 翻转 11 的符号。",
      "扩散是关于平均值的反射：两边各一个 h，翻转 00 的符号，再两边各一个 h。",
      "翻转除 00 以外所有态的符号，就是每个量子比特上各一个 z，再接一个 cz。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[2] q;",
    "bit[2] c;",
    "h q[0];",
    "h q[1];",
    "cz q[0], q[1];",
    "h q[0];",
    "h q[1];",
    "z q[0];",
    "z q[1];",
    "cz q[0], q[1];",
    "h q[0];",
    "h q[1];",
    "c = measure q;"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[2] q;",
        "bit[2] c;",
        "h q[0];",
        "h q[1];",
        "cz q[0], q[1];",
        "h q[0];",
        "h q[1];",
        "cz q[0], q[1];",
        "h q[0];",
        "h q[1];",
        "c = measure q;"
      ],
      "fails": "intent",
      "note": "Without the z gates the reflection is about the wrong state, and the search finds 00."
    },
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[2] q;",
        "bit[2] c;",
        "x q[0];",
        "x q[0];",
        "h q[0];",
        "h q[1];",
        "cz q[0], q[1];",
        "h q[0];",
        "h q[1];",
        "z q[0];",
        "z q[1];",
        "cz q[0], q[1];",
        "h q[0];",
        "h q[1];",
        "c = measure q;"
      ],
      "fails": "constraint",
      "note": "It finds 11, but the two x gates at the start cancel."
    }
  ]
})json",
     R"md(Grover's search makes the marked answer more likely by **amplitude amplification**. The oracle flips the sign of the marked state; the **diffusion** step reflects every amplitude about the mean, so the marked amplitude grows and the others shrink.

For two qubits, one round is exact: starting from the uniform superposition, oracle and diffusion together give the marked state every time. Diffusion is `h` on each qubit, a sign flip of every state but |00⟩, and `h` on each qubit again.

In the exercise, find 11 with one round; the critique must find no gates that cancel, no rotations that merge and no gates that do nothing.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

Grover 搜索通过**振幅放大**让被标记的答案更可能出现。预言机翻转被标记态的符号；**扩散**步骤把每个振幅关于平均值反射，于是被标记的振幅变大，其他振幅变小。

对于两个量子比特，一轮就是精确的：从均匀叠加态出发，预言机和扩散合起来每次都给出被标记的态。扩散就是对每个量子比特作用 `h`，翻转除 |00⟩ 以外所有态的符号，再对每个量子比特作用一次 `h`。

在练习中，用一轮找到 11；评析中不能出现相互抵消的门、可以合并的旋转或什么也不做的门。
)md"},
    {"qft",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "qft",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "The quantum Fourier transform, and back",
    "zh-CN": "量子傅里叶变换，以及它的逆"
  },
  "task": {
    "en": "After the given transform, write its inverse so that the whole program does the same as doing nothing.",
    "zh-CN": "在给定的变换之后写出它的逆，使整个程序的作用与什么都不做相同。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[3] q;",
    "// the transform: leave it as it is",
    "h q[0];",
    "cp(pi/2) q[1], q[0];",
    "cp(pi/4) q[2], q[0];",
    "h q[1];",
    "cp(pi/2) q[2], q[1];",
    "h q[2];",
    "swap q[0], q[2];",
    "// its inverse goes here"
  ],
  "intent": {
    "equivalent": "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\n"
  },
  "constraints": {
    "allow": [
      "h",
      "cp",
      "swap"
    ],
    "counts": {
      "h": {
        "min": 6,
        "max": 6
      },
      "cp": {
        "min": 6,
        "max": 6
      },
      "swap": {
        "min": 2,
        "max": 2
      }
    }
  },
  "hints": {
    "en": [
      "The inverse of a sequence of gates is the inverses in the reverse order.",
      "h and swap are their own inverses; the inverse of cp(θ) is cp(−θ)."
    ],
    "zh-CN": [
      "一串门的逆，就是按相反顺序作用各个门的逆。",
      "h 和 swap 的逆就是它们自己；cp(θ) 的逆是 cp(−θ)。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[3] q;",
    "h q[0];",
    "cp(pi/2) q[1], q[0];",
    "cp(pi/4) q[2], q[0];",
    "h q[1];",
    "cp(pi/2) q[2], q[1];",
    "h q[2];",
    "swap q[0], q[2];",
    "swap q[0], q[2];",
    "h q[2];",
    "cp(-pi/2) q[2], q[1];",
    "h q[1];",
    "cp(-pi/4) q[2], q[0];",
    "cp(-pi/2) q[1], q[0];",
    "h q[0];"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[3] q;",
        "h q[0];",
        "cp(pi/2) q[1], q[0];",
        "cp(pi/4) q[2], q[0];",
        "h q[1];",
        "cp(pi/2) q[2], q[1];",
        "h q[2];",
        "swap q[0], q[2];",
        "swap q[0], q[2];",
        "h q[2];",
        "cp(pi/2) q[2], q[1];",
        "h q[1];",
        "cp(pi/4) q[2], q[0];",
        "cp(pi/2) q[1], q[0];",
        "h q[0];"
      ],
      "fails": "intent",
      "note": "The angles keep their sign, so the phases add up instead of cancelling."
    },
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[3] q;",
        "h q[0];",
        "cp(pi/2) q[1], q[0];",
        "cp(pi/4) q[2], q[0];",
        "h q[1];",
        "cp(pi/2) q[2], q[1];",
        "h q[2];",
        "swap q[0], q[2];",
        "swap q[0], q[2];",
        "h q[2];",
        "cp(-pi/2) q[2], q[1];",
        "h q[1];",
        "cp(-pi/4) q[2], q[0];",
        "cp(-pi/2) q[1], q[0];",
        "h q[0];",
        "swap q[0], q[1];",
        "swap q[0], q[1];"
      ],
      "fails": "constraint",
      "note": "Two extra swaps undo each other, but the exercise asks for exactly two swaps."
    }
  ]
})json",
     R"md(The **quantum Fourier transform** maps |y⟩ to the superposition of all |k⟩ with the phases e^(2πi·yk/2ⁿ). On n qubits it takes n Hadamard gates, a controlled phase `cp` for each pair of qubits, and swaps that reverse the order of the qubits.

Every quantum circuit can be undone: the inverse of a sequence of gates is the inverse of each gate, in the reverse order. `h` and `swap` are their own inverses; `cp(θ)` is undone by `cp(−θ)`.

In the exercise, write the inverse after the given transform so that the whole program does the same as doing nothing.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

**量子傅里叶变换**把 |y⟩ 映射为所有 |k⟩ 的叠加，相位为 e^(2πi·yk/2ⁿ)。在 n 个量子比特上，它需要 n 个 Hadamard 门、每对量子比特一个受控相位门 `cp`，以及把量子比特顺序反过来的交换门。

每个量子线路都可以撤销：一串门的逆，就是按相反顺序作用每个门的逆。`h` 和 `swap` 的逆就是它们自己；`cp(θ)` 用 `cp(−θ)` 撤销。

在练习中，在给定的变换之后写出它的逆，使整个程序的作用与什么都不做相同。
)md"},
    {"phase-estimation",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "phase-estimation",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Phase estimation",
    "zh-CN": "相位估计"
  },
  "task": {
    "en": "Finish with the inverse transform so that the counting register reads 001: the T gate's phase is 1/8.",
    "zh-CN": "用逆变换收尾，让计数寄存器读出 001：T 门的相位是 1/8。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[4] q;",
    "bit[3] c;",
    "// the eigenstate |1⟩ of T and the controlled powers of T: leave them as they are",
    "x q[3];",
    "h q[0];",
    "h q[1];",
    "h q[2];",
    "cp(pi/4) q[0], q[3];",
    "cp(pi/2) q[1], q[3];",
    "cp(pi) q[2], q[3];",
    "// the inverse transform on q[0], q[1], q[2] goes here",
    "c[0] = measure q[0];",
    "c[1] = measure q[1];",
    "c[2] = measure q[2];"
  ],
  "intent": {
    "distribution": {
      "001": 1.0
    }
  },
  "constraints": {
    "allow": [
      "h",
      "x",
      "cp",
      "swap"
    ],
    "counts": {
      "x": {
        "max": 1
      },
      "cp": {
        "min": 6,
        "max": 6
      },
      "h": {
        "min": 6,
        "max": 6
      }
    }
  },
  "hints": {
    "en": [
      "After the controlled powers, the counting register holds the Fourier transform of the number 8 × 1/8 = 1, with q[2] the highest bit.",
      "Undo the transform: swap q[0] and q[2] first, then h and cp with negative angles, from q[0] up to q[2]."
    ],
    "zh-CN": [
      "作用受控幂之后，计数寄存器中是数 8 × 1/8 = 1 的傅里叶变换，q[2] 是最高位。",
      "撤销这个变换：先交换 q[0] 和 q[2]，再从 q[0] 到 q[2] 依次作用 h 和负角度的 cp。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[4] q;",
    "bit[3] c;",
    "x q[3];",
    "h q[0];",
    "h q[1];",
    "h q[2];",
    "cp(pi/4) q[0], q[3];",
    "cp(pi/2) q[1], q[3];",
    "cp(pi) q[2], q[3];",
    "swap q[0], q[2];",
    "h q[0];",
    "cp(-pi/2) q[0], q[1];",
    "h q[1];",
    "cp(-pi/4) q[0], q[2];",
    "cp(-pi/2) q[1], q[2];",
    "h q[2];",
    "c[0] = measure q[0];",
    "c[1] = measure q[1];",
    "c[2] = measure q[2];"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[4] q;",
        "bit[3] c;",
        "x q[3];",
        "h q[0];",
        "h q[1];",
        "h q[2];",
        "cp(pi/4) q[0], q[3];",
        "cp(pi/2) q[1], q[3];",
        "cp(pi) q[2], q[3];",
        "swap q[0], q[2];",
        "h q[0];",
        "cp(pi/2) q[0], q[1];",
        "h q[1];",
        "cp(pi/4) q[0], q[2];",
        "cp(pi/2) q[1], q[2];",
        "h q[2];",
        "c[0] = measure q[0];",
        "c[1] = measure q[1];",
        "c[2] = measure q[2];"
      ],
      "fails": "intent",
      "note": "With positive angles the transform runs forward again and the register reads 111."
    }
  ]
})json",
     R"md(**Phase estimation** reads the phase φ of an eigenvalue e^(2πiφ) in binary. Each counting qubit in |+⟩ controls a power U^(2^j) of the gate, and kickback writes the phase 2^j·φ onto it. Together the counting register holds the Fourier transform of the number 2ⁿ·φ, and the inverse transform turns it back into that number.

Here U is the T gate, whose eigenstate |1⟩ has the phase 1/8. With three counting qubits, 8 × 1/8 = 1, so the register should read 001.

In the exercise, finish with the inverse transform on the counting register.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

**相位估计**以二进制读出本征值 e^(2πiφ) 的相位 φ。每个处于 |+⟩ 的计数比特控制该门的一个幂 U^(2^j)，相位反冲把相位 2^j·φ 写到它上面。整个计数寄存器中于是存放着数 2ⁿ·φ 的傅里叶变换，逆变换再把它变回这个数。

这里 U 是 T 门，它的本征态 |1⟩ 的相位是 1/8。用三个计数比特时，8 × 1/8 = 1，所以寄存器应当读出 001。

在练习中，用计数寄存器上的逆变换收尾。
)md"},
    {"noise",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "noise",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Every gate is a chance to go wrong",
    "zh-CN": "每个门都是一次出错的机会"
  },
  "task": {
    "en": "Rewrite the wasteful program so that under the job's noise its distribution stays within 0.02 of always 11.",
    "zh-CN": "改写这个浪费的程序，使它在作业的噪声下的分布与“总是 11”的距离不超过 0.02。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[2] q;",
    "bit[2] c;",
    "// a wasteful way to reach 11: rewrite it",
    "x q[0];",
    "cx q[0], q[1];",
    "cx q[0], q[1];",
    "cx q[0], q[1];",
    "c = measure q;"
  ],
  "job": {
    "noise": {
      "depolarizing_1q": 0.01,
      "depolarizing_2q": 0.03
    }
  },
  "intent": {
    "distribution": {
      "11": 1.0
    },
    "tolerance": 0.02
  },
  "hints": {
    "en": [
      "Every gate adds its own chance of an error, and two-qubit gates are the noisiest here.",
      "Reach 11 with as few gates as you can: one x on each qubit."
    ],
    "zh-CN": [
      "每个门都会带来一次出错的机会，而这里双量子比特门的噪声最大。",
      "用尽可能少的门得到 11：每个量子比特上各一个 x。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[2] q;",
    "bit[2] c;",
    "x q[0];",
    "x q[1];",
    "c = measure q;"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[2] q;",
        "bit[2] c;",
        "x q[0];",
        "cx q[0], q[1];",
        "cx q[0], q[1];",
        "cx q[0], q[1];",
        "c = measure q;"
      ],
      "fails": "intent",
      "note": "Three noisy cx gates take the distribution too far from always 11."
    }
  ]
})json",
     R"md(Real qubits are noisy. A common model is **depolarizing noise**: after each gate, with a small probability, the qubits it touched are replaced by a random error. The state is then a **density matrix**, a mixture of the states each run could end in, and the engine computes the distribution exactly from it.

Every gate is a chance to go wrong, and two-qubit gates are usually the noisiest. The fewer gates a program uses, the closer it stays to its ideal result.

In the exercise, the job runs with 1% noise on one-qubit gates and 3% on two-qubit gates. Rewrite the wasteful program so that its distribution stays within 0.02 of always 11.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

真实的量子比特是有噪声的。一种常见的模型是**去极化噪声**：每个门之后，它作用的量子比特以很小的概率被一个随机错误替换。此时态成为一个**密度矩阵**，即每次运行可能到达的各种态的混合，引擎由它精确地算出分布。

每个门都是一次出错的机会，而双量子比特门的噪声通常最大。程序用的门越少，结果就越接近理想情况。

在练习中，作业在单量子比特门上有 1% 的噪声，在双量子比特门上有 3% 的噪声。改写这个浪费的程序，使它的分布与“总是 11”的距离不超过 0.02。
)md"},
    {"folding",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "folding",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Amplifying noise on purpose",
    "zh-CN": "有意放大噪声"
  },
  "task": {
    "en": "Fold the Bell pair's one cx into three, so the circuit does the same with three times the noise of that gate.",
    "zh-CN": "把 Bell 对中的一个 cx 折叠成三个，使线路的作用不变，而这个门的噪声变成三倍。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[2] q;",
    "bit[2] c;",
    "h q[0];",
    "// fold this cx into three",
    "cx q[0], q[1];",
    "c = measure q;"
  ],
  "intent": {
    "equivalent": "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nbit[2] c;\nh q[0];\ncx q[0], q[1];\nc = measure q;\n"
  },
  "constraints": {
    "allow": [
      "h",
      "cx"
    ],
    "counts": {
      "cx": {
        "min": 3,
        "max": 3
      },
      "h": {
        "max": 1
      }
    }
  },
  "hints": {
    "en": [
      "Folding replaces a gate G by G, G†, G: the same action, with more noise.",
      "cx is its own inverse, so cx three times does what one cx does."
    ],
    "zh-CN": [
      "折叠把一个门 G 换成 G、G†、G：作用相同，但噪声更多。",
      "cx 的逆就是它自己，所以连续三个 cx 的作用与一个 cx 相同。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[2] q;",
    "bit[2] c;",
    "h q[0];",
    "cx q[0], q[1];",
    "cx q[0], q[1];",
    "cx q[0], q[1];",
    "c = measure q;"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[2] q;",
        "bit[2] c;",
        "h q[0];",
        "cx q[0], q[1];",
        "c = measure q;"
      ],
      "fails": "constraint",
      "note": "The Bell pair itself is not folded: it has one cx, not three."
    },
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[2] q;",
        "bit[2] c;",
        "h q[0];",
        "cx q[0], q[1];",
        "cx q[1], q[0];",
        "cx q[0], q[1];",
        "c = measure q;"
      ],
      "fails": "intent",
      "note": "Turning the middle cx around makes the three a swap, not a cx."
    }
  ]
})json",
     R"md(**Zero-noise extrapolation** measures a result at several noise levels and extrapolates back to zero noise. To raise the noise without changing what the circuit does, it **folds** gates: a gate G becomes G, G†, G. Ideally G†G does nothing, but on a noisy machine each added gate brings its own noise, so folding triples that gate's noise.

`cx` is its own inverse, so folding it gives three `cx` gates in a row.

In the exercise, fold the Bell pair's one `cx` into three.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

**零噪声外推**在几个噪声水平下测量结果，再外推到零噪声。为了在不改变线路作用的前提下提高噪声，它对门进行**折叠**：门 G 变成 G、G†、G。理想情况下 G†G 什么也不做，但在有噪声的机器上，每个多加的门都带来自己的噪声，于是折叠使这个门的噪声变成三倍。

`cx` 的逆就是它自己，所以折叠它得到连续三个 `cx` 门。

在练习中，把 Bell 对中的一个 `cx` 折叠成三个。
)md"},
    {"bit-flip-code",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "bit-flip-code",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Three copies against one flip",
    "zh-CN": "用三份副本抵御一次翻转"
  },
  "task": {
    "en": "Encode q[0] into three qubits, let the chosen flip happen, then decode and correct so that q[0] reads 1 in every case.",
    "zh-CN": "把 q[0] 编码到三个量子比特中，让选定的翻转发生，然后解码并纠正，使 q[0] 在每种情况下都读出 1。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "input uint err;",
    "qubit[3] q;",
    "bit[1] c;",
    "x q[0];",
    "// encode here",
    "// the error: leave it as it is",
    "x q[err];",
    "// decode and correct here",
    "c[0] = measure q[0];"
  ],
  "cases": [
    {
      "name": {
        "en": "a flip of q[0]",
        "zh-CN": "q[0] 被翻转"
      },
      "inputs": {
        "err": 0
      }
    },
    {
      "name": {
        "en": "a flip of q[1]",
        "zh-CN": "q[1] 被翻转"
      },
      "inputs": {
        "err": 1
      }
    },
    {
      "name": {
        "en": "a flip of q[2]",
        "zh-CN": "q[2] 被翻转"
      },
      "inputs": {
        "err": 2
      }
    }
  ],
  "intent": {
    "distribution": {
      "1": 1.0
    }
  },
  "constraints": {
    "allow": [
      "x",
      "cx",
      "ccx"
    ],
    "counts": {
      "x": {
        "max": 2
      }
    },
    "qubits": {
      "max": 3
    },
    "inject": "err"
  },
  "hints": {
    "en": [
      "Encode with two cx gates from q[0], so that |1⟩ becomes |111⟩.",
      "Decode with the same two cx gates: afterwards q[1] and q[2] are both 1 exactly when q[0] was flipped.",
      "Then `ccx q[1], q[2], q[0];` flips q[0] back in that case."
    ],
    "zh-CN": [
      "用两个从 q[0] 出发的 cx 门编码，使 |1⟩ 变成 |111⟩。",
      "用同样的两个 cx 门解码：之后只有当 q[0] 被翻转时，q[1] 和 q[2] 才都为 1。",
      "然后 `ccx q[1], q[2], q[0];` 会在这种情况下把 q[0] 翻转回来。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "input uint err;",
    "qubit[3] q;",
    "bit[1] c;",
    "x q[0];",
    "cx q[0], q[1];",
    "cx q[0], q[2];",
    "x q[err];",
    "cx q[0], q[1];",
    "cx q[0], q[2];",
    "ccx q[1], q[2], q[0];",
    "c[0] = measure q[0];"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "input uint err;",
        "qubit[3] q;",
        "bit[1] c;",
        "x q[0];",
        "cx q[0], q[1];",
        "cx q[0], q[2];",
        "x q[err];",
        "cx q[0], q[1];",
        "cx q[0], q[2];",
        "c[0] = measure q[0];"
      ],
      "fails": "intent",
      "note": "It decodes but never corrects, so a flip of q[0] stays."
    },
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "input uint err;",
        "qubit[3] q;",
        "bit[1] c;",
        "x q[0];",
        "x q[err];",
        "cx q[0], q[1];",
        "cx q[0], q[2];",
        "ccx q[1], q[2], q[0];",
        "c[0] = measure q[0];"
      ],
      "fails": "intent",
      "note": "Without encoding there are no copies to vote, so a flip of q[0] is lost."
    }
  ]
})json",
     R"md(A **repetition code** protects one bit by keeping three copies and taking a majority vote. The quantum version copies with `cx`, not by measuring: a|0⟩ + b|1⟩ becomes a|000⟩ + b|111⟩.

If one qubit is flipped, decoding with the same two `cx` gates leaves q[1] and q[2] telling which one: both 1 means q[0] was flipped, and a Toffoli `ccx q[1], q[2], q[0];` flips it back.

In the exercise, the error is the fixed line `x q[err];`, and each case flips another qubit. Encode, let the flip happen, then decode and correct so that q[0] reads 1 in every case.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

**重复码**通过保存三份副本并进行多数表决来保护一个比特。量子版本用 `cx` 复制，而不是通过测量：a|0⟩ + b|1⟩ 变成 a|000⟩ + b|111⟩。

如果有一个量子比特被翻转，用同样的两个 `cx` 门解码后，q[1] 和 q[2] 会指出是哪一个：两者都为 1 表示 q[0] 被翻转了，这时 Toffoli 门 `ccx q[1], q[2], q[0];` 把它翻转回来。

在练习中，错误是固定的一行 `x q[err];`，每种情况翻转不同的量子比特。先编码，让翻转发生，然后解码并纠正，使 q[0] 在每种情况下都读出 1。
)md"},
    {"syndrome",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "syndrome",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Finding the flip without reading the data",
    "zh-CN": "不读数据也能找到翻转"
  },
  "task": {
    "en": "Measure the parities of q[0], q[1] and of q[1], q[2] into the ancillas q[3] and q[4], without reading the data: the syndrome reads 01, 11, 10 for flips of q[0], q[1], q[2].",
    "zh-CN": "把 q[0]、q[1] 的奇偶性和 q[1]、q[2] 的奇偶性测到辅助比特 q[3] 和 q[4] 中，而不读取数据：对于 q[0]、q[1]、q[2] 的翻转，症状分别读出 01、11、10。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "input uint err;",
    "qubit[5] q;",
    "bit[2] s;",
    "// the error: leave it as it is",
    "x q[err];",
    "// the parity checks into q[3] and q[4] go here",
    "s[0] = measure q[3];",
    "s[1] = measure q[4];"
  ],
  "cases": [
    {
      "name": {
        "en": "a flip of q[0]",
        "zh-CN": "q[0] 被翻转"
      },
      "inputs": {
        "err": 0
      },
      "intent": {
        "distribution": {
          "01": 1.0
        }
      }
    },
    {
      "name": {
        "en": "a flip of q[1]",
        "zh-CN": "q[1] 被翻转"
      },
      "inputs": {
        "err": 1
      },
      "intent": {
        "distribution": {
          "11": 1.0
        }
      }
    },
    {
      "name": {
        "en": "a flip of q[2]",
        "zh-CN": "q[2] 被翻转"
      },
      "inputs": {
        "err": 2
      },
      "intent": {
        "distribution": {
          "10": 1.0
        }
      }
    }
  ],
  "intent": null,
  "constraints": {
    "allow": [
      "x",
      "cx"
    ],
    "counts": {
      "x": {
        "max": 1
      },
      "cx": {
        "max": 4
      }
    },
    "qubits": {
      "max": 5
    },
    "inject": "err"
  },
  "hints": {
    "en": [
      "A cx from a data qubit onto an ancilla adds that qubit's bit to the ancilla: two of them give a parity.",
      "q[3] collects q[0] and q[1]; q[4] collects q[1] and q[2]."
    ],
    "zh-CN": [
      "从数据比特到辅助比特的 cx 会把该比特加到辅助比特上：两个这样的门就得到奇偶性。",
      "q[3] 收集 q[0] 和 q[1]；q[4] 收集 q[1] 和 q[2]。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "input uint err;",
    "qubit[5] q;",
    "bit[2] s;",
    "x q[err];",
    "cx q[0], q[3];",
    "cx q[1], q[3];",
    "cx q[1], q[4];",
    "cx q[2], q[4];",
    "s[0] = measure q[3];",
    "s[1] = measure q[4];"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "input uint err;",
        "qubit[5] q;",
        "bit[2] s;",
        "x q[err];",
        "cx q[1], q[3];",
        "cx q[2], q[3];",
        "cx q[0], q[4];",
        "cx q[1], q[4];",
        "s[0] = measure q[3];",
        "s[1] = measure q[4];"
      ],
      "fails": "intent",
      "note": "The two parity checks are swapped, so the syndrome bits come out in the wrong places."
    }
  ]
})json",
     R"md(Measuring the data qubits of a code would destroy the superposition they protect. Instead, a code measures **parities** into extra qubits, the **ancillas**: a `cx` from each of two data qubits onto an ancilla leaves the ancilla holding their sum mod 2, and only the ancilla is measured.

For the three-qubit code, the parities of q[0], q[1] and of q[1], q[2] form the **syndrome**. It names the flipped qubit without saying anything about the data.

In the exercise, write the parity checks into q[3] and q[4] so that the syndrome reads 01, 11 and 10 for flips of q[0], q[1] and q[2].
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

测量码中的数据量子比特会破坏它们所保护的叠加。码的做法是把**奇偶性**测到额外的量子比特，即**辅助比特**中：从两个数据比特各作用一个 `cx` 到同一个辅助比特上，辅助比特就存放了它们模 2 的和，然后只测量辅助比特。

对于三量子比特码，q[0]、q[1] 的奇偶性和 q[1]、q[2] 的奇偶性构成**症状**。它指出哪个量子比特被翻转，却不透露数据本身的任何信息。

在练习中，把奇偶校验写到 q[3] 和 q[4] 中，使 q[0]、q[1]、q[2] 被翻转时症状分别读出 01、11 和 10。
)md"},
    {"toffoli",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "toffoli",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "A Toffoli from Clifford+T",
    "zh-CN": "用 Clifford+T 搭建 Toffoli 门"
  },
  "task": {
    "en": "Build `ccx q[0], q[1], q[2];` from h, t, tdg and cx, with at most 7 T and T† gates.",
    "zh-CN": "用 h、t、tdg 和 cx 搭建 `ccx q[0], q[1], q[2];`，最多使用 7 个 T 门和 T† 门。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[3] q;",
    "// the Toffoli on q[0], q[1] (controls) and q[2] (target) goes here"
  ],
  "intent": {
    "equivalent": "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[3] q;\nccx q[0], q[1], q[2];\n"
  },
  "constraints": {
    "allow": [
      "h",
      "t",
      "tdg",
      "cx"
    ],
    "t_count": {
      "max": 7
    }
  },
  "hints": {
    "en": [
      "Between two h gates on the target, a controlled-controlled-Z remains to be built.",
      "CCZ is a phase of ±π/4 on each parity of the three qubits: t and tdg on the target between cx gates from each control.",
      "Finish the phases on the controls with t q[1]; a cx q[0], q[1]; t q[0]; tdg q[1]; and cx q[0], q[1]."
    ],
    "zh-CN": [
      "在目标比特的两个 h 门之间，剩下的是一个双控 Z 门。",
      "CCZ 是在三个量子比特的每种奇偶性上加 ±π/4 的相位：在来自每个控制位的 cx 门之间，对目标作用 t 和 tdg。",
      "最后在控制位上补齐相位：t q[1]; cx q[0], q[1]; t q[0]; tdg q[1]; cx q[0], q[1]。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[3] q;",
    "h q[2];",
    "cx q[1], q[2];",
    "tdg q[2];",
    "cx q[0], q[2];",
    "t q[2];",
    "cx q[1], q[2];",
    "tdg q[2];",
    "cx q[0], q[2];",
    "t q[1];",
    "t q[2];",
    "h q[2];",
    "cx q[0], q[1];",
    "t q[0];",
    "tdg q[1];",
    "cx q[0], q[1];"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[3] q;",
        "h q[2];",
        "cx q[1], q[2];",
        "tdg q[2];",
        "cx q[0], q[2];",
        "t q[2];",
        "cx q[1], q[2];",
        "tdg q[2];",
        "cx q[0], q[2];",
        "t q[1];",
        "t q[2];",
        "h q[2];",
        "cx q[0], q[1];",
        "t q[0];",
        "tdg q[1];"
      ],
      "fails": "intent",
      "note": "The last cx is missing, so q[1] is left changed."
    },
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[3] q;",
        "ccx q[0], q[1], q[2];"
      ],
      "fails": "constraint",
      "note": "ccx does the job, but it is not built from Clifford+T gates."
    }
  ]
})json",
     R"md(A fault-tolerant machine runs the **Clifford** gates (h, s, cx and their products) cheaply and protected by the code, but not every circuit can be built from them. The **T** gate, a phase of π/4, completes the set, and it is the expensive one: each T needs a distilled magic state.

The Toffoli gate can be written exactly with seven T and T† gates, h on the target and six cx gates.

In the exercise, build `ccx q[0], q[1], q[2];` from h, t, tdg and cx, with at most 7 T and T† gates.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

容错机器能够以很低的代价、在码的保护下运行 **Clifford** 门（h、s、cx 以及它们的乘积），但并非所有线路都能由它们构成。**T** 门，即 π/4 的相位，补全了这套门，而它正是昂贵的那一个：每个 T 都需要一个经过蒸馏的魔术态。

Toffoli 门可以精确地写成七个 T 门和 T† 门，加上目标上的 h 和六个 cx 门。

在练习中，用 h、t、tdg 和 cx 搭建 `ccx q[0], q[1], q[2];`，最多使用 7 个 T 门和 T† 门。
)md"},
    {"t-count",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "t-count",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "Counting what costs",
    "zh-CN": "统计真正的代价"
  },
  "task": {
    "en": "Rewrite this program of eight T gates with none.",
    "zh-CN": "改写这个含有八个 T 门的程序，使其不含 T 门。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[2] q;",
    "// rewrite these gates without T or T†",
    "t q[0];",
    "t q[0];",
    "cx q[0], q[1];",
    "t q[1];",
    "tdg q[1];",
    "t q[1];",
    "t q[1];",
    "t q[1];",
    "t q[1];"
  ],
  "intent": {
    "equivalent": "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[2] q;\nt q[0];\nt q[0];\ncx q[0], q[1];\nt q[1];\ntdg q[1];\nt q[1];\nt q[1];\nt q[1];\nt q[1];\n"
  },
  "constraints": {
    "t_count": {
      "max": 0
    }
  },
  "hints": {
    "en": [
      "A t and a tdg on the same qubit, one after the other, do nothing.",
      "Two t gates make an s, and four make a z."
    ],
    "zh-CN": [
      "同一个量子比特上紧挨着的 t 和 tdg 什么也不做。",
      "两个 t 门合成一个 s，四个合成一个 z。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[2] q;",
    "s q[0];",
    "cx q[0], q[1];",
    "z q[1];"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[2] q;",
        "s q[0];",
        "cx q[0], q[1];",
        "s q[1];"
      ],
      "fails": "intent",
      "note": "Four t gates make a z, not an s."
    },
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[2] q;",
        "s q[0];",
        "cx q[0], q[1];",
        "t q[1];",
        "t q[1];",
        "t q[1];",
        "t q[1];"
      ],
      "fails": "constraint",
      "note": "The same circuit, but still with four T gates."
    }
  ]
})json",
     R"md(Since T gates cost the most, the **T count** of a program is a first measure of its price. Algebra often removes T gates for free: t followed by tdg is nothing, two t gates make s, and four make z, and s and z are Clifford gates.

In the exercise, rewrite the given program of eight T gates so that it does the same with none.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

由于 T 门的代价最高，程序的 **T 数**是衡量其代价的第一个指标。代数运算常常能免费去掉 T 门：t 之后接 tdg 什么也不做，两个 t 合成 s，四个合成 z，而 s 和 z 都是 Clifford 门。

在练习中，改写给定的含有八个 T 门的程序，使它不用 T 门也能完成同样的事。
)md"},
    {"estimate",
     R"json({
  "schema": "kiv.zuverur.exercise/1",
  "id": "estimate",
  "translations": {
    "zh-CN": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "title": {
    "en": "What a fault-tolerant machine would need",
    "zh-CN": "容错机器需要什么"
  },
  "task": {
    "en": "Rewrite the carry computation so that the resource estimate counts at most one Toffoli.",
    "zh-CN": "改写这个进位计算，使资源估算中至多计入一个 Toffoli 门。"
  },
  "starter": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[4] q;",
    "// compute the carry, copy it, uncompute it: rewrite with one Toffoli",
    "ccx q[0], q[1], q[2];",
    "cx q[2], q[3];",
    "ccx q[0], q[1], q[2];"
  ],
  "intent": {
    "equivalent": "OPENQASM 3.0;\ninclude \"stdgates.inc\";\nqubit[4] q;\nccx q[0], q[1], q[2];\ncx q[2], q[3];\nccx q[0], q[1], q[2];\n"
  },
  "constraints": {
    "estimate": {
      "toffolis": {
        "max": 1
      }
    }
  },
  "hints": {
    "en": [
      "Follow q[3]: in the end it is flipped by q[2] and by q[0] AND q[1].",
      "So add q[2] with a cx and the carry with one ccx straight onto q[3]."
    ],
    "zh-CN": [
      "跟踪 q[3]：最终它被 q[2] 以及 q[0] 与 q[1] 的“与”所翻转。",
      "所以用一个 cx 加上 q[2]，再用一个 ccx 把进位直接加到 q[3] 上。"
    ]
  },
  "reference": [
    "OPENQASM 3.0;",
    "include \"stdgates.inc\";",
    "qubit[4] q;",
    "cx q[2], q[3];",
    "ccx q[0], q[1], q[3];"
  ],
  "wrong": [
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[4] q;",
        "ccx q[0], q[1], q[3];"
      ],
      "fails": "intent",
      "note": "The cx from q[2] is missing, so q[3] does not get q[2]."
    },
    {
      "qasm": [
        "OPENQASM 3.0;",
        "include \"stdgates.inc\";",
        "qubit[4] q;",
        "ccx q[0], q[1], q[2];",
        "cx q[2], q[3];",
        "ccx q[0], q[1], q[2];"
      ],
      "fails": "constraint",
      "note": "The program as given computes and uncomputes the carry with two Toffoli gates."
    }
  ]
})json",
     R"md(A **resource estimate** turns a program's logical counts (Toffoli gates, T gates, rotations, logical qubits) into what a fault-tolerant machine would need: physical qubits under an error-correcting code, magic-state factories, and run time. Each Toffoli costs magic states, so a program that computes a value, copies it and uncomputes it pays twice.

In the exercise, rewrite the carry computation so that the estimate counts at most one Toffoli.

This is the last lesson of the course. The companion course goes further into the algorithms and the error correction met here.
)md",
     R"md(<!-- machine-assisted translation: to be reviewed by a fluent reader before it is advertised -->

**资源估算**把程序的逻辑计数（Toffoli 门、T 门、旋转、逻辑量子比特）换算成容错机器所需的资源：纠错码下的物理量子比特、魔术态工厂以及运行时间。每个 Toffoli 都要消耗魔术态，所以一个先计算某个值、复制它、再撤销计算的程序要付两次代价。

在练习中，改写这个进位计算，使估算中至多计入一个 Toffoli 门。

这是本课程的最后一课。配套课程会更深入地介绍这里遇到的算法和纠错。
)md"},
};

// The interface strings, the same keys and placeholders in both tables.
constexpr std::string_view kStringsEn = R"json({
  "_meta": {
    "locale": "en",
    "translation": "source"
  },
  "kept": "Your progress is kept only on this device, and nothing is sent anywhere.",
  "level.refused": "refused",
  "level.parsed": "read, not run",
  "level.executed": "run, not checked",
  "level.evidence": "checked as evidence",
  "level.proof": "checked as proof",
  "statement.passed": "Passed: {level}, your program does what the exercise asks.",
  "statement.failed": "Not yet: {count} thing(s) to look at under What went wrong?.",
  "statement.unchecked": "Not decided: the engine could not check every case, so the exercise is not passed.",
  "intent.distribution": "the exact distribution of the measured bits: {outcomes}",
  "intent.outcome": "{outcome} with probability {p}",
  "intent.tolerance": "within a total variation distance of {tolerance}",
  "intent.equivalent": "the same circuit as the exercise's own, up to a global phase (not shown)",
  "intent.prepares": "the same state from |0…0⟩ as the exercise's own program, up to a global phase (not shown)",
  "intent.sampled": "samples consistent with {outcomes} by the {test} at significance {alpha}, from {shots} shots",
  "intent.noise": "run under this noise: {noise}",
  "intent.cases": "in each case: {cases}",
  "constraint.allow": "only these gates: {gates}",
  "constraint.exactly": "exactly {n} {gate}",
  "constraint.at_least": "at least {n} {gate}",
  "constraint.at_most": "at most {n} {gate}",
  "constraint.between": "between {min} and {max} {gate}",
  "constraint.t_count": "at most {n} T and T† gates",
  "constraint.two_qubit": "at most {n} two-qubit gates",
  "constraint.qubits": "at most {n} qubits",
  "constraint.inject": "the error {input} flips qubit {input} with one x, and the program uses {input} nowhere else",
  "constraint.no_smells": "no smell of these kinds from the critique: {kinds}",
  "constraint.estimate": "a resource estimate counting at most {n} {what}",
  "estimate.toffolis": "Toffoli gates",
  "estimate.t_gates": "T gates",
  "estimate.rotations": "rotations",
  "estimate.logical_qubits": "logical qubits",
  "estimate.t_states": "magic states",
  "estimate.figures": "On the {qubit} qubit, the {code} at distance {distance}: {physical} physical qubits for {runtime}.",
  "wrong.refused": "The engine did not read your program: line {line}, code {code}.",
  "wrong.refused_case": "The engine did not read your program at {inputs}: code {code}.",
  "wrong.not_run": "The engine read your program but did not run it: code {code}.",
  "wrong.distribution": "The distribution of your measured bits is {distance} from the one asked for, past the tolerance {tolerance}.",
  "wrong.gap": "{outcome}: your program gives {program}, the exercise asks for {intent}",
  "wrong.equivalent": "Your program is not the same circuit as the one the exercise asks for.",
  "wrong.prepares": "Your program does not prepare the state the exercise asks for.",
  "wrong.sampled": "The samples of your program are not consistent with the distribution asked for.",
  "wrong.unchecked": "The engine could not decide this check.",
  "wrong.case": "With {name}: {text}",
  "wrong.allow": "{gates}: not among the gates this exercise allows ({allowed}).",
  "wrong.count": "{gate}: your program has {found}, and the exercise asks for {limit}.",
  "wrong.t_count": "Your program has {found} T and T† gates, and the exercise allows {limit}.",
  "wrong.two_qubit": "Your program has {found} two-qubit gates, and the exercise allows {limit}.",
  "wrong.t_count_other": "Your program has a {gate} gate, which is neither a Clifford nor a T gate, so its T count is not fixed: the exercise allows {limit} T and T† gates.",
  "wrong.two_qubit_wide": "Your program has a {gate} gate, which acts on three qubits, so a count of two-qubit gates does not bound it: the exercise allows {limit} two-qubit gates.",
  "wrong.qubits": "Your program has {found} qubits, and the exercise allows {limit}.",
  "wrong.inject_unused": "Your program never flips qubit {input} with {input}: put `x q[{input}];` where the error happens, and correct it after.",
  "wrong.inject_read": "Your program uses {input} beyond flipping qubit {input} once with x, so it could know the error without looking at the qubits: find the error from the qubits.",
  "wrong.inject_where": "The gate {input} changes in your program is not an x on qubit {input}: flip that qubit with `x q[{input}];`.",
  "wrong.smell": "The critique finds a smell the exercise rules out, at line(s) {lines}.",
  "wrong.note": "The critique notes something at line(s) {lines}.",
  "wrong.estimate": "The resource estimate counts {found} {what}, and the exercise allows {limit}.",
  "wrong.estimate_refused": "The resource estimate did not run on your program.",
  "pointer.refused": "Start at line {line}: that is where the reader stops.",
  "pointer.refused_any": "Start with the reader's message: the program does not read yet.",
  "pointer.distribution": "Look first at the outcome {outcome}: that is where your program is furthest from what is asked.",
  "pointer.equivalent_on": "Follow the input {state} through your program and through what the task describes: that is where they part.",
  "pointer.equivalent": "Compare what your program does to each input with what the task describes.",
  "pointer.prepares": "Write out the state your program prepares, amplitude by amplitude, and compare it with the task.",
  "pointer.unchecked": "Make the program smaller, or remove measurements in the middle, so that the engine can decide.",
  "pointer.allow": "Build what {gate} does from the gates this exercise allows.",
  "pointer.count": "Count your {gate} gates.",
  "pointer.t_count": "Look for T and T† gates that combine into Clifford gates.",
  "pointer.two_qubit": "Look for two-qubit gates you can do without.",
  "pointer.t_count_other": "Write each {gate} with T, T† and Clifford gates.",
  "pointer.two_qubit_wide": "Write each {gate} with one- and two-qubit gates.",
  "pointer.qubits": "Use only the qubits the exercise needs.",
  "pointer.inject": "Look at every line that uses {input}.",
  "pointer.smell": "Look at line(s) {lines}: the critique flags them.",
  "pointer.estimate": "Look for work the program does and then undoes.",
  "pointer.passed": "Nothing to fix: the check passes.",
  "pointer.case": "Try the case {name} first.",
  "hint.of": "Hint {level} of {of}",
  "hint.none": "No more hints for this exercise.",
  "smell.cancels": "gates that cancel",
  "smell.merges": "rotations that merge",
  "smell.does_nothing": "gates that do nothing",
  "smell.idle": "qubits nothing uses",
  "smell.unmeasured": "qubits never measured"
})json";

constexpr std::string_view kStringsZhCn = R"json({
  "_meta": {
    "locale": "zh-CN",
    "translation": "machine-assisted: to be reviewed by a fluent reader before it is advertised"
  },
  "kept": "你的学习进度只保存在这台设备上，不会发送到任何地方。",
  "level.refused": "被拒绝",
  "level.parsed": "已读取，未运行",
  "level.executed": "已运行，未检查",
  "level.evidence": "以证据检查",
  "level.proof": "以证明检查",
  "statement.passed": "通过：{level}，你的程序完成了练习的要求。",
  "statement.failed": "尚未通过：在“哪里出了问题？”中有 {count} 处需要查看。",
  "statement.unchecked": "未能判定：引擎无法检查每一种情况，因此本练习未通过。",
  "intent.distribution": "测量比特的精确分布：{outcomes}",
  "intent.outcome": "{outcome} 的概率为 {p}",
  "intent.tolerance": "总变差距离不超过 {tolerance}",
  "intent.equivalent": "与练习自带的线路相同，允许相差一个全局相位（不显示）",
  "intent.prepares": "从 |0…0⟩ 出发制备出与练习自带程序相同的态，允许相差一个全局相位（不显示）",
  "intent.sampled": "用 {test} 在显著性水平 {alpha} 下检验 {shots} 次采样，结果与 {outcomes} 相符",
  "intent.noise": "在以下噪声下运行：{noise}",
  "intent.cases": "每种情况下：{cases}",
  "constraint.allow": "只能使用这些门：{gates}",
  "constraint.exactly": "恰好 {n} 个 {gate}",
  "constraint.at_least": "至少 {n} 个 {gate}",
  "constraint.at_most": "至多 {n} 个 {gate}",
  "constraint.between": "{min} 到 {max} 个 {gate}",
  "constraint.t_count": "至多 {n} 个 T 门和 T† 门",
  "constraint.two_qubit": "至多 {n} 个双量子比特门",
  "constraint.qubits": "至多 {n} 个量子比特",
  "constraint.inject": "错误 {input} 用一个 x 翻转第 {input} 个量子比特，程序在其他任何地方都不使用 {input}",
  "constraint.no_smells": "评析中不出现以下类型的问题模式：{kinds}",
  "constraint.estimate": "资源估算中至多 {n} 个{what}",
  "estimate.toffolis": "Toffoli 门",
  "estimate.t_gates": "T 门",
  "estimate.rotations": "旋转",
  "estimate.logical_qubits": "逻辑量子比特",
  "estimate.t_states": "魔术态",
  "estimate.figures": "在 {qubit} 量子比特上，采用距离为 {distance} 的 {code}：需要 {physical} 个物理量子比特，运行 {runtime}。",
  "wrong.refused": "引擎没有读懂你的程序：第 {line} 行，代码 {code}。",
  "wrong.refused_case": "引擎在 {inputs} 时没有读懂你的程序：代码 {code}。",
  "wrong.not_run": "引擎读取了你的程序，但没有运行它：代码 {code}。",
  "wrong.distribution": "你的测量比特分布与要求的分布相距 {distance}，超出了容差 {tolerance}。",
  "wrong.gap": "{outcome}：你的程序给出 {program}，练习要求 {intent}",
  "wrong.equivalent": "你的程序与练习要求的线路不相同。",
  "wrong.prepares": "你的程序没有制备出练习要求的态。",
  "wrong.sampled": "你的程序的采样结果与要求的分布不相符。",
  "wrong.unchecked": "引擎无法判定这一项检查。",
  "wrong.case": "在{name}的情况下：{text}",
  "wrong.allow": "{gates}：不在本练习允许的门之中（{allowed}）。",
  "wrong.count": "{gate}：你的程序中有 {found} 个，练习要求 {limit}。",
  "wrong.t_count": "你的程序中有 {found} 个 T 门和 T† 门，练习允许 {limit} 个。",
  "wrong.two_qubit": "你的程序中有 {found} 个双量子比特门，练习允许 {limit} 个。",
  "wrong.t_count_other": "你的程序中有一个 {gate} 门，它既不是 Clifford 门也不是 T 门，所以它的 T 数不确定：练习允许 {limit} 个 T 门和 T† 门。",
  "wrong.two_qubit_wide": "你的程序中有一个 {gate} 门，它作用在三个量子比特上，所以双量子比特门的计数无法限制它：练习允许 {limit} 个双量子比特门。",
  "wrong.qubits": "你的程序有 {found} 个量子比特，练习允许 {limit} 个。",
  "wrong.inject_unused": "你的程序从未用 {input} 翻转第 {input} 个量子比特：在错误发生的地方写上 `x q[{input}];`，然后再纠正它。",
  "wrong.inject_read": "你的程序除了用 x 翻转第 {input} 个量子比特一次之外，还使用了 {input}，这样它不看量子比特也能知道错误：请从量子比特中找出错误。",
  "wrong.inject_where": "你的程序中 {input} 所改变的门不是作用在第 {input} 个量子比特上的 x：请用 `x q[{input}];` 翻转那个量子比特。",
  "wrong.smell": "评析发现了本练习不允许的问题模式，位于第 {lines} 行。",
  "wrong.note": "评析在第 {lines} 行有提示。",
  "wrong.estimate": "资源估算计得 {found} 个{what}，练习允许 {limit} 个。",
  "wrong.estimate_refused": "资源估算没有在你的程序上运行。",
  "pointer.refused": "从第 {line} 行开始：读取器在那里停下。",
  "pointer.refused_any": "先看读取器的消息：程序还不能被读取。",
  "pointer.distribution": "先看结果 {outcome}：你的程序在那里与要求相差最远。",
  "pointer.equivalent_on": "让输入 {state} 分别经过你的程序和任务描述的线路：二者就在那里分开。",
  "pointer.equivalent": "比较你的程序对每个输入做了什么，和任务描述的是否一致。",
  "pointer.prepares": "逐个振幅写出你的程序制备的态，并与任务对照。",
  "pointer.unchecked": "把程序改小一些，或去掉中途的测量，让引擎能够判定。",
  "pointer.allow": "用本练习允许的门搭建出 {gate} 的作用。",
  "pointer.count": "数一数你的 {gate} 门。",
  "pointer.t_count": "找出可以合并成 Clifford 门的 T 门和 T† 门。",
  "pointer.two_qubit": "找出可以省掉的双量子比特门。",
  "pointer.t_count_other": "用 T、T† 和 Clifford 门写出每个 {gate}。",
  "pointer.two_qubit_wide": "用单量子比特门和双量子比特门写出每个 {gate}。",
  "pointer.qubits": "只使用练习需要的量子比特。",
  "pointer.inject": "查看每一行用到 {input} 的地方。",
  "pointer.smell": "查看第 {lines} 行：评析标出了这些行。",
  "pointer.estimate": "找出程序先做了又撤销的操作。",
  "pointer.passed": "无需修改：检查通过。",
  "pointer.case": "先试试{name}这种情况。",
  "hint.of": "提示 {level}/{of}",
  "hint.none": "本练习没有更多提示了。",
  "smell.cancels": "相互抵消的门",
  "smell.merges": "可以合并的旋转",
  "smell.does_nothing": "什么也不做的门",
  "smell.idle": "没有被使用的量子比特",
  "smell.unmeasured": "从未被测量的量子比特"
})json";

}  // namespace

const Embedded& builtin() {
  static const Embedded texts{kCourse, kRows, kStringsEn, kStringsZhCn};
  return texts;
}

}  // namespace kiv_zuverur::engine::course::data
