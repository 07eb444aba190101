#include "CostPassControl.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

using namespace obst;

#if defined(__x86_64__) || defined(__i386__)
// The engine asks the processor itself, once; the compiler's own test is the independent word.
TEST(ProcessorHasFeature, AgreesWithTheCompilersTestOnEveryFeatureTheTargetsName)
{
    const std::pair<std::string_view, bool> features[] = {
        {"sse2", __builtin_cpu_supports("sse2") != 0},
        {"ssse3", __builtin_cpu_supports("ssse3") != 0},
        {"sse4.1", __builtin_cpu_supports("sse4.1") != 0},
        {"sse4.2", __builtin_cpu_supports("sse4.2") != 0},
        {"pclmul", __builtin_cpu_supports("pclmul") != 0},
        {"aes", __builtin_cpu_supports("aes") != 0},
        {"avx", __builtin_cpu_supports("avx") != 0},
        {"avx2", __builtin_cpu_supports("avx2") != 0},
        {"bmi", __builtin_cpu_supports("bmi") != 0},
        {"bmi2", __builtin_cpu_supports("bmi2") != 0},
        {"fma", __builtin_cpu_supports("fma") != 0},
        {"f16c", __builtin_cpu_supports("f16c") != 0},
        {"avx512f", __builtin_cpu_supports("avx512f") != 0},
        {"avx512vl", __builtin_cpu_supports("avx512vl") != 0},
        {"avx512dq", __builtin_cpu_supports("avx512dq") != 0},
        {"avx512bw", __builtin_cpu_supports("avx512bw") != 0},
        {"vpclmulqdq", __builtin_cpu_supports("vpclmulqdq") != 0},
        {"avx512vbmi", __builtin_cpu_supports("avx512vbmi") != 0},
        {"avx512vbmi2", __builtin_cpu_supports("avx512vbmi2") != 0},
        {"vaes", __builtin_cpu_supports("vaes") != 0},
        {"avx512vnni", __builtin_cpu_supports("avx512vnni") != 0},
        {"avx512bitalg", __builtin_cpu_supports("avx512bitalg") != 0},
        {"avx512vpopcntdq", __builtin_cpu_supports("avx512vpopcntdq") != 0},
    };
    for (const auto& [feature, supported] : features) {
        EXPECT_EQ(ProcessorHasFeature(feature), supported) << feature;
    }
    EXPECT_FALSE(ProcessorHasFeature("amx-tile"));
    EXPECT_FALSE(ProcessorHasFeature(""));
}
#endif
