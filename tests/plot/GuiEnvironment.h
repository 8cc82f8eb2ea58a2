#pragma once

#include <QGuiApplication>

#include "OffscreenEnvironment.h"

namespace kov::test {

// One offscreen QGuiApplication for the whole test binary (fonts and images need it).
inline const ::testing::Environment* const kGuiEnvironment = ::testing::AddGlobalTestEnvironment(
    new OffscreenEnvironment<QGuiApplication>("plot_tests"));

}  // namespace kov::test
