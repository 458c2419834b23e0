// Ids of the layer's test dialog.
#pragma once

#define IDD_LAYER_TEST 200
#define IDD_NOT_THERE 201
#define IDI_TEST 300
#define IDI_DAMAGED 301
#define IDI_LARGE 302
#define IDI_SMALL 303

#define IDC_NAME 1100
#define IDC_MAPPED 1101
#define IDC_BASE_ONLY 1102
#define IDC_UNMAPPED 1103
#define IDC_TREE 1104
#define IDC_STATUS 1105
#define IDC_DEFAULT 1106
#define IDC_FAIL 1107
// A plain number, as the resource script reads it.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define IDC_STATIC -1
