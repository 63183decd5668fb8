#pragma once
// Helpers shared by the widget tests.
