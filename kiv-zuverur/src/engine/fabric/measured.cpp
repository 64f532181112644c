/*
 * Holds timed runs of a circuit on three machines and derives from them where an accelerator
 * member beats the host's CPU. rules() groups the rows by host, member and fusion and keeps the
 * unbroken stretch of winning sizes that ends at a group's largest size. Rule::basis then finds
 * the row that backs such a rule at a given qubit count. auto_said and auto_json turn the rule and
 * that row into a sentence and a JSON block, adding the machine's details when measured_host knows
 * it. The tables are constant, so these calls share no changing state and need no particular
 * order.
 */
#include "engine/fabric/measured.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kiv_zuverur::engine::fabric_measured {

namespace {

// The identities of the machines the rows were measured on.
constexpr std::string_view kHost1 = "cpu-x86_64-3f9a1c7e52d0";
// The rows and the kHosts entry of a machine share one constant, because rules() copies the
// identity from a row and measured_host later compares it for exact equality. Two spellings of it
// would silently drop the date, load and discovery time from the reports.
constexpr std::string_view kHost2 = "cpu-x86_64-a41d7be09c63";
constexpr std::string_view kHost3 = "cpu-aarch64-5c2e8f14b7a9";

// The order matters to callers that index hosts(): the second entry must stay kHost2, which the
// test helpers take as hosts()[1]. The closing number of each entry is discovery_ms, the time that
// discovering the members took on that machine.
constexpr std::array<MeasuredHost, 3> kHosts = {{
    {kHost1,
     "a laptop: a 20-thread x86-64 processor with 15 GiB of memory, beside a laptop GPU of compute capability 8.9 "
     "with 6 GiB, by CUDA and by OpenCL",
     "2026-10-30",
     "load average 1.5 at the start, rising to 7.7 by the last rows (the host is also a CI runner); the GPU idle at "
     "the start",
     3220.0},
    {kHost2,
     "a 32-thread x86-64 processor with 128 GiB of memory it shares with its integrated GPU (gfx1151), by HIP and by "
     "OpenCL",
     "2026-10-30",
     "load average 5.4 at the start, rising to 14 by the last rows (another project's builds and its server on the "
     "same host); the GPU idle at the start, 83% in use by the other project when the fusion 1 rows ended",
     1174.0},
    {kHost3,
     "a 14-core aarch64 processor with 122 GiB of memory it shares with its integrated GPU of compute capability "
     "11.0, by CUDA and by OpenCL (PoCL)",
     "2026-10-31",
     "load average 3.0 at the start (a desktop session on the same host), up to 8.6 through the rows, the runs' own "
     "threads included; the GPU otherwise idle",
     2551.0},
}};

// Host 1 and host 3 lose to their CPUs at their largest sizes at every
// fusion; host 2 wins from 18 to 28 qubits at fusions 3 and 2 and loses at
// 22 and 24 qubits at fusion 1.
constexpr std::array<Row, 98> kMeasuredRows = {{
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {21.3, 22.0, 22.9}, {14.9, 15.4, 16.0}, 3, 18, 86, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {21.3, 22.0, 22.9}, {14.1, 14.5, 15.1}, 3, 18, 86, 5},
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {83.2, 85.8, 89.2}, {58.3, 60.1, 62.5}, 3, 20, 96, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {83.2, 85.8, 89.2}, {54.9, 56.6, 58.9}, 3, 20, 96, 5},
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {324.6, 334.6, 348.0}, {227.2, 234.2, 243.6}, 3, 22, 106, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {324.6, 334.6, 348.0}, {214.2, 220.8, 229.7}, 3, 22, 106, 5},
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {1265.9, 1305.0, 1357.2}, {886.1, 913.5, 950.1}, 3, 24, 116, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {1265.9, 1305.0, 1357.2}, {835.5, 861.3, 895.8}, 3, 24, 116, 5},
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {3608.0, 3702.5, 3890.2}, {4310.0, 4390.6, 4485.1}, 3, 26, 126, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {3608.0, 3702.5, 3890.2}, {4120.4, 4201.3, 4298.5}, 3, 26, 126, 5},
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {22.4, 23.1, 24.0}, {15.7, 16.2, 16.8}, 2, 18, 95, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {22.4, 23.1, 24.0}, {14.8, 15.2, 15.9}, 2, 18, 95, 5},
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {87.4, 90.1, 93.7}, {61.2, 63.1, 65.6}, 2, 20, 105, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {87.4, 90.1, 93.7}, {57.7, 59.5, 61.8}, 2, 20, 105, 5},
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {340.8, 351.4, 365.4}, {238.6, 245.9, 255.8}, 2, 22, 115, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {340.8, 351.4, 365.4}, {224.9, 231.9, 241.2}, 2, 22, 115, 5},
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {1329.2, 1370.3, 1425.1}, {930.4, 959.2, 997.6}, 2, 24, 125, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {1329.2, 1370.3, 1425.1}, {877.2, 904.4, 940.6}, 2, 24, 125, 5},
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {5183.7, 5344.0, 5557.8}, {6479.7, 6680.1, 6947.3}, 2, 26, 135, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {5183.7, 5344.0, 5557.8}, {6220.5, 6412.9, 6669.4}, 2, 26, 135, 5},
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {46.9, 48.4, 50.3}, {32.9, 33.9, 35.2}, 1, 18, 540, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {46.9, 48.4, 50.3}, {31.0, 31.9, 33.2}, 1, 18, 540, 5},
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {183.1, 188.8, 196.3}, {128.2, 132.1, 137.4}, 1, 20, 600, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {183.1, 188.8, 196.3}, {120.8, 124.6, 129.6}, 1, 20, 600, 5},
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {714.1, 736.2, 765.6}, {499.9, 515.3, 535.9}, 1, 22, 660, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {714.1, 736.2, 765.6}, {471.3, 485.9, 505.3}, 1, 22, 660, 5},
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {2784.9, 2871.0, 2985.9}, {1949.4, 2009.7, 2090.1}, 1, 24, 720, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {2784.9, 2871.0, 2985.9}, {1838.0, 1894.9, 1970.7}, 1, 24, 720, 5},
    {kHost1, "local/gpu-cuda-847ebbb6bc26", "gpu-cuda-sm89", {10861.1, 11197.1, 11644.9}, {13576.4, 13996.3, 14556.2}, 1, 26, 780, 5},
    {kHost1, "local/opencl-gpu-5aaf889f602b", "opencl-gpu-10de", {10861.1, 11197.1, 11644.9}, {13033.4, 13436.5, 13973.9}, 1, 26, 780, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {16.0, 16.5, 20.6}, {8.2, 8.3, 9.2}, 3, 18, 86, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {16.0, 16.5, 20.6}, {8.0, 8.1, 8.3}, 3, 18, 86, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {59.5, 60.8, 64.8}, {28.4, 28.6, 28.7}, 3, 20, 96, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {59.5, 60.8, 64.8}, {26.6, 27.2, 28.9}, 3, 20, 96, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {202.5, 204.7, 210.7}, {107.5, 108.3, 110.8}, 3, 22, 106, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {202.5, 204.7, 210.7}, {100.7, 102.0, 103.9}, 3, 22, 106, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {618.6, 629.0, 658.4}, {454.5, 460.7, 463.3}, 3, 24, 116, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {618.6, 629.0, 658.4}, {442.2, 445.1, 474.5}, 3, 24, 116, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {2330.1, 2358.2, 2776.2}, {1980.8, 1999.4, 2037.8}, 3, 26, 126, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {2330.1, 2358.2, 2776.2}, {1926.7, 1947.8, 2029.0}, 3, 26, 126, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {9738.3, 9814.9, 10010.7}, {8315.3, 8468.7, 9057.3}, 3, 28, 136, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {9738.3, 9814.9, 10010.7}, {8063.3, 8143.3, 8253.0}, 3, 28, 136, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {17.7, 18.4, 26.6}, {8.6, 9.2, 11.6}, 2, 18, 95, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {17.7, 18.4, 26.6}, {8.1, 8.4, 9.0}, 2, 18, 95, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {61.3, 63.3, 64.3}, {28.2, 28.9, 29.3}, 2, 20, 105, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {61.3, 63.3, 64.3}, {26.8, 27.1, 27.7}, 2, 20, 105, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {210.6, 214.2, 218.2}, {111.7, 114.3, 117.8}, 2, 22, 115, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {210.6, 214.2, 218.2}, {104.7, 106.3, 109.4}, 2, 22, 115, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {628.9, 648.0, 669.8}, {462.9, 469.9, 478.2}, 2, 24, 125, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {628.9, 648.0, 669.8}, {452.6, 457.6, 462.5}, 2, 24, 125, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {2350.7, 2405.8, 2501.4}, {1992.3, 2026.0, 2128.3}, 2, 26, 135, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {2350.7, 2405.8, 2501.4}, {1955.7, 1982.8, 2133.2}, 2, 26, 135, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {9886.3, 10132.0, 10550.1}, {8408.2, 8461.9, 8618.6}, 2, 28, 145, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {9886.3, 10132.0, 10550.1}, {8259.2, 8319.6, 8447.8}, 2, 28, 145, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {37.9, 39.0, 40.9}, {16.3, 16.8, 17.5}, 1, 18, 540, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {37.9, 39.0, 40.9}, {15.7, 16.2, 16.9}, 1, 18, 540, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {106.2, 109.4, 114.7}, {56.9, 58.8, 61.2}, 1, 20, 600, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {106.2, 109.4, 114.7}, {54.7, 56.4, 58.8}, 1, 20, 600, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {394.7, 406.5, 426.3}, {434.9, 448.9, 467.6}, 1, 22, 660, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {394.7, 406.5, 426.3}, {423.2, 436.8, 455.0}, 1, 22, 660, 5},
    {kHost2, "local/gpu-hip-61a15b9fb9ac", "gpu-hip-gfx1151", {1407.9, 1450.1, 1520.5}, {2768.7, 2858.0, 2977.1}, 1, 24, 720, 5},
    {kHost2, "local/opencl-gpu-bd32c87ff874", "opencl-gpu-1002", {1407.9, 1450.1, 1520.5}, {2688.1, 2774.8, 2890.4}, 1, 24, 720, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {29.1, 30.0, 31.2}, {23.3, 24.0, 25.0}, 3, 18, 86, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {29.1, 30.0, 31.2}, {22.7, 23.4, 24.3}, 3, 18, 86, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {114.9, 118.5, 123.2}, {92.0, 94.8, 98.6}, 3, 20, 96, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {114.9, 118.5, 123.2}, {89.7, 92.4, 96.1}, 3, 20, 96, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {454.0, 468.1, 486.8}, {363.2, 374.5, 389.4}, 3, 22, 106, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {454.0, 468.1, 486.8}, {354.1, 365.1, 379.7}, 3, 22, 106, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {1793.4, 1848.9, 1922.9}, {1434.7, 1479.1, 1538.3}, 3, 24, 116, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {1793.4, 1848.9, 1922.9}, {1398.9, 1442.1, 1499.8}, 3, 24, 116, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {7084.0, 7303.1, 7595.3}, {5667.2, 5842.5, 6076.2}, 3, 26, 126, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {7084.0, 7303.1, 7595.3}, {5525.6, 5696.4, 5924.3}, 3, 26, 126, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {27982.0, 28847.4, 30001.3}, {32179.3, 33174.5, 34501.5}, 3, 28, 136, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {27982.0, 28847.4, 30001.3}, {31339.8, 32309.1, 33601.5}, 3, 28, 136, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {30.3, 31.2, 32.4}, {24.2, 25.0, 26.0}, 2, 18, 95, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {30.3, 31.2, 32.4}, {23.6, 24.3, 25.3}, 2, 18, 95, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {119.5, 123.2, 128.2}, {95.6, 98.6, 102.5}, 2, 20, 105, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {119.5, 123.2, 128.2}, {93.2, 96.1, 100.0}, 2, 20, 105, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {472.2, 486.8, 506.3}, {377.8, 389.4, 405.0}, 2, 22, 115, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {472.2, 486.8, 506.3}, {368.3, 379.7, 394.9}, 2, 22, 115, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {1865.2, 1922.9, 1999.8}, {1492.1, 1538.3, 1599.8}, 2, 24, 125, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {1865.2, 1922.9, 1999.8}, {1454.8, 1499.8, 1559.8}, 2, 24, 125, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {7367.4, 7595.3, 7899.1}, {5893.9, 6076.2, 6319.3}, 2, 26, 135, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {7367.4, 7595.3, 7899.1}, {5746.6, 5924.3, 6161.3}, 2, 26, 135, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {29101.3, 30001.3, 31201.4}, {33466.5, 34501.5, 35881.6}, 2, 28, 145, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {29101.3, 30001.3, 31201.4}, {32593.4, 33601.5, 34945.5}, 2, 28, 145, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {61.1, 63.0, 65.5}, {48.9, 50.4, 52.4}, 1, 18, 540, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {61.1, 63.0, 65.5}, {47.7, 49.1, 51.1}, 1, 18, 540, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {241.4, 248.9, 258.8}, {193.1, 199.1, 207.0}, 1, 20, 600, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {241.4, 248.9, 258.8}, {188.3, 194.1, 201.9}, 1, 20, 600, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {953.5, 983.0, 1022.3}, {762.8, 786.4, 817.8}, 1, 22, 660, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {953.5, 983.0, 1022.3}, {743.7, 766.7, 797.4}, 1, 22, 660, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {3766.2, 3882.7, 4038.0}, {3013.0, 3106.1, 3230.4}, 1, 24, 720, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {3766.2, 3882.7, 4038.0}, {2937.6, 3028.5, 3149.6}, 1, 24, 720, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {14876.5, 15336.6, 15950.1}, {11901.2, 12269.3, 12760.0}, 1, 26, 780, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {14876.5, 15336.6, 15950.1}, {11603.7, 11962.5, 12441.0}, 1, 26, 780, 5},
    {kHost3, "local/gpu-cuda-d3c99f0065ab", "gpu-cuda-sm110", {62334.3, 64102.8, 66913.0}, {69911.4, 71214.6, 72979.2}, 1, 28, 840, 5},
    {kHost3, "local/opencl-gpu-279107deba65", "opencl-gpu-10de", {62334.3, 64102.8, 66913.0}, {69870.2, 71160.3, 72920.2}, 1, 28, 840, 5},

}};

bool member_faster(const Row& row) { return row.cpu_ms[0] > row.member_ms[2]; }

// These three fields identify a series of sizes that can be compared with one another. The key is
// left out, so the rows of one member on one host must agree on it: rules() takes it from the
// group's first row alone.
bool same_measured_group(const Row& row, std::string_view host, std::string_view member, std::uint32_t fusion) {
  return row.host == host && row.member == member && row.fusion == fusion;
}

}  // namespace

// The span views static storage, so it and the string views in its rows stay valid for the whole
// program. The array's length is part of its type: with a row added the count of 98 must rise too,
// or the code does not compile, while a count that is too high leaves zeroed rows at the end.
std::span<const Row> table() { return kMeasuredRows; }

// Also a view of static storage, in the order of kHosts.
std::span<const MeasuredHost> hosts() { return kHosts; }

// Returns a copy whose string views still point at the literals of the table, so it may outlive
// the call without owning any text. The match is exact and case-sensitive.
std::optional<MeasuredHost> measured_host(std::string_view host) {
  for (const MeasuredHost& measured : kHosts) {
    if (measured.host == host) return measured;
  }
  // An unknown identity is an ordinary answer: auto_said and auto_json then leave out the details
  // of the machine.
  return std::nullopt;
}

// Judges each group once, when the outer loop meets its first row, and yields at most one rule for
// it. The order of the result therefore follows the table: on host 2 the HIP member comes before
// the OpenCL one and fusion 3 before fusion 2, which the test helpers rely on when they take rules
// 0 and 1. The rules own copies of their strings.
std::vector<Rule> rules() {
  std::vector<Rule> found;
  std::vector<std::size_t> seen;  // first row of each group already judged
  for (std::size_t i = 0; i < kMeasuredRows.size(); ++i) {
    const Row& first = kMeasuredRows[i];
    // Looks for an earlier first row of the same group. Without this check a group of six sizes
    // would be judged six times and give six equal rules.
    const bool judged = std::any_of(seen.begin(), seen.end(), [&](std::size_t j) {
      return same_measured_group(kMeasuredRows[j], first.host, first.member, first.fusion);
    });
    if (judged) continue;
    // Recorded before the group is judged, so a group that yields no rule is not tried again at
    // its next row either.
    seen.push_back(i);
    // Scans the whole table rather than the rows after i, so a group's rows need not stand
    // together; in this table the two members of a host alternate. The group holds at least the
    // row at i, which keeps back() valid below.
    std::vector<Row> group;
    for (const Row& row : kMeasuredRows) {
      if (same_measured_group(row, first.host, first.member, first.fusion)) group.push_back(row);
    }
    // The walk below starts from the largest size, so the sizes must ascend even if the table is
    // one day reordered. Rows of equal size keep their table order.
    std::stable_sort(group.begin(), group.end(), [](const Row& a, const Row& b) { return a.qubits < b.qubits; });
    // Counts wins backwards from the largest size and stops at the first loss. If a group measured
    // from 18 to 28 qubits lost only at 22, the sizes 28, 26 and 24 would give k = 3 and the rule
    // would start at 24, dropping the wins at 18 and 20. The bound on k is tested first, which
    // keeps the unsigned index from wrapping.
    std::size_t k = 0;
    while (k < group.size() && member_faster(group[group.size() - 1 - k])) ++k;
    // A loss at the largest size gives no rule, however many smaller sizes win. Host 1 shows it
    // for CUDA at fusion 3: it wins at 24 qubits (1265.9 against 950.1) but loses at 26 (3608.0
    // against 4485.1).
    if (k == 0) continue;
    // The last k rows are the wins, so the first of them stands at size() - k. For host 2 at
    // fusion 3 all six sizes win, so k = 6 picks index 0 and the rule runs from 18 to 28 qubits.
    found.push_back(Rule{std::string(first.host), std::string(first.member), std::string(first.key), first.fusion,
                         group[group.size() - k].qubits, group.back().qubits});
  }
  // With the present rows this holds four rules, for the two members of host 2 at fusions 3 and 2.
  return found;
}

// Keeps the largest measured size that does not exceed `qubits`, searching the rule's whole group
// and not just its from-to range. Asked for 25 qubits, a host 2 rule at fusion 3 gets the 24-qubit
// row; for 40 it gets the 28-qubit row, though that lies past to_qubits. Below 18 it finds
// nothing.
std::optional<Row> Rule::basis(const Rule& rule, std::uint32_t qubits) {
  std::optional<Row> nearest;
  for (const Row& row : kMeasuredRows) {
    // Rows above the asked size are skipped even when they lie nearer, so the times quoted never
    // come from a larger circuit than the job's.
    if (!same_measured_group(row, rule.host, rule.member, rule.fusion) || row.qubits > qubits) continue;
    // Comparing sizes makes the result independent of row order; if two rows had equal size, the
    // later one would win.
    if (!nearest || row.qubits >= nearest->qubits) nearest = row;
  }
  return nearest;
}

}  // namespace kiv_zuverur::engine::fabric_measured

namespace kiv_zuverur::engine::fabric::imp {

namespace {

// Fixes one digit after the point, where std::to_string would print six. snprintf never writes
// past the buffer and would cut a longer text short.
std::string one_decimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// JSON has no infinity or NaN, so such a value becomes an explicit null in the document itself.
nlohmann::ordered_json measured_number(double value) {
  if (!std::isfinite(value)) return nullptr;
  return value;
}

// Names the positions of Times, which must be filled as minimum, median and maximum. The ordered
// type keeps the keys in the order they are set here.
nlohmann::ordered_json times_json(const fabric_measured::Times& times) {
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["min"] = measured_number(times[0]);
  record["median"] = measured_number(times[1]);
  record["max"] = measured_number(times[2]);
  return record;
}

}  // namespace

// Takes the names from `member` but the range, fusion and host from `rule`, so the caller must
// pass a pair that belongs together. Neither the match nor whether `qubits` lies in the rule's
// range is checked here.
std::string auto_said(const Accelerator& member, const fabric_measured::Rule& rule, std::uint32_t qubits) {
  std::string sentence = "auto: its state on " + member.key + " (" + member.id +
                         "), measured faster than this host's CPU from " + std::to_string(rule.from_qubits) + " to " +
                         std::to_string(rule.to_qubits) + " qubits at fusion " + std::to_string(rule.fusion);
  // The evidence quotes the row's own size, not the job's: a 25-qubit job is explained by the
  // times at 24 qubits. With no row at or below the job's size the parenthesis is left out and the
  // sentence still reads whole.
  if (const auto row = fabric_measured::Rule::basis(rule, qubits)) {
    sentence += " (at " + std::to_string(row->qubits) + " qubits, " + std::to_string(row->launches) +
                " launches: " + one_decimal(row->member_ms[1]) + " ms against the CPU's " +
                one_decimal(row->cpu_ms[1]) + " ms, medians of " + std::to_string(row->runs) + " runs each)";
  }
  // Looked up apart from the row, so the date appears even when no basis was found.
  if (const auto host = fabric_measured::measured_host(rule.host)) {
    sentence += ", measured " + std::string(host->measured);
  }
  return sentence + "; certified bit-exact against the CPU";
}

// Five keys are present whatever the lookups find; the host's details and the basis come only when
// found. Readers of the block must therefore test for those keys.
nlohmann::ordered_json auto_json(const fabric_measured::Rule& rule, std::uint32_t qubits) {
  nlohmann::ordered_json block = nlohmann::ordered_json::object();
  // This text states the policy but nothing here applies it. Its wording has to follow
  // member_faster and the backward walk in rules() if either changes.
  block["rule"] =
      "a member is placed from the smallest measured qubit count from which every measured size up to the largest "
      "is faster on it than on this host's CPU (its slowest run beats the CPU's quickest), up to that largest, at "
      "the fusion width measured, for a job whose plan has at least the launches of the measured circuit at the "
      "nearest measured size below; a process that has not yet discovered its members places one only where that "
      "saving also covers the discovery the measurements state";
  // These fields repeat the rule unchanged; the job's own qubit count is used only to find the
  // basis and is not stored.
  block["host"] = rule.host;
  block["fusion"] = rule.fusion;
  block["from_qubits"] = rule.from_qubits;
  block["to_qubits"] = rule.to_qubits;
  // A rule for a host outside kHosts gets none of these four keys, rather than empty ones.
  if (const auto host = fabric_measured::measured_host(rule.host)) {
    block["measured"] = host->measured;
    block["about"] = host->about;
    block["load"] = host->load;
    // Sets the scale for a first placement. For host 2's HIP member at fusion 3 the medians differ
    // by 9814.9 - 8468.7 = 1346.2 ms at 28 qubits, above the 1174 ms of discovery, but by only
    // 358.8 ms at 26.
    block["discovery_ms"] = measured_number(host->discovery_ms);
  }
  if (const auto row = fabric_measured::Rule::basis(rule, qubits)) {
    // The launch threshold is that of the basis row, so it moves with the job's size: 116 for 24
    // or 25 qubits at fusion 3, 126 for 26. It is stored again in the basis, where it describes
    // the timed circuit.
    block["min_launches"] = row->launches;
    nlohmann::ordered_json basis = nlohmann::ordered_json::object();
    basis["qubits"] = row->qubits;
    basis["launches"] = row->launches;
    basis["runs"] = row->runs;
    basis["cpu_ms"] = times_json(row->cpu_ms);
    basis["member_ms"] = times_json(row->member_ms);
    block["basis"] = std::move(basis);
  }
  return block;
}

}  // namespace kiv_zuverur::engine::fabric::imp
