#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installe ce qui manque pour construire et lancer, construit Movaldo dans build/ et le lance.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
movaldo_install_missing build
movaldo_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOVALDO_TESTS=OFF -DMOVALDO_BENCH=ON
exec ./build/app/movaldo "$@"
