#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installe ce qui manque, outils de test compris, construit avec les sanitizers dans
# build-test/ et lance tous les tests.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
movaldo_install_missing test
movaldo_build build-test -DCMAKE_BUILD_TYPE=Debug -DMOVALDO_SANITIZE=ON -DMOVALDO_TESTS=ON -DMOVALDO_BENCH=ON
# The fuzz targets, built with clang, replay their corpora once.
CC=clang CXX=clang++ movaldo_build build-fuzz -DCMAKE_BUILD_TYPE=Debug -DMOVALDO_FUZZ=ON \
  -DMOVALDO_TESTS=OFF -DMOVALDO_BENCH=OFF
status=0
ctest --test-dir build-test --output-on-failure --parallel "$(nproc)" || status=$?
ctest --test-dir build-fuzz --output-on-failure --parallel "$(nproc)" --no-tests=ignore || status=$?
exit $status
