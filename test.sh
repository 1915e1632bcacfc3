#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installe ce qui manque, construit avec les sanitizers dans build-test/ et lance tous les tests.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
movaldo_install_missing
movaldo_build build-test -DCMAKE_BUILD_TYPE=Debug -DMOVALDO_SANITIZE=ON -DMOVALDO_TESTS=ON -DMOVALDO_BENCH=ON
exec ctest --test-dir build-test --output-on-failure --parallel "$(nproc)"
