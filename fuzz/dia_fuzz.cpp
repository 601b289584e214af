// SPDX-License-Identifier: MIT
// The integer array against a std::vector<int>: appends, appends whose
// allocation fails, printouts and a fresh array, decoded from the input.
// After each step the record's invariants hold and it matches the model.

#include "capture.hpp"
#include "dia.hpp"
#include "failalloc.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void require(bool ok)
{
	if (!ok)
		std::abort();
}

void check(const dia_array *a, const std::vector<int> &model)
{
	std::int32_t slots = a->n_slots;
	require(slots == 0 || (slots & (slots - 1)) == 0);
	require(a->n_used == static_cast<std::int32_t>(model.size()) && a->n_used <= slots);
	require(slots > 0 || a->vals == nullptr);
	for (std::size_t i = 0; i < model.size(); i++)
		require(a->vals[i] == model[i]);
}

std::string model_text(const std::vector<int> &model)
{
	std::string text;
	for (std::size_t i = 0; i < model.size(); i++)
		text += std::to_string(model[i]) + (i + 1 < model.size() ? ", " : "\n");
	return text;
}

// An append whose allocation, if it needs one, fails.
void failing_append(dia_array *a, int value)
{
	bool allocates = a->n_used >= a->n_slots;
	const char *expect =
		a->n_slots == 0 ? "dia_add: malloc error\n" : "dia_add: realloc error\n";
	failalloc_arm(1);
	int result = 0;
	std::string err = capture(stderr, [&] { result = dia_add(a, value); });
	failalloc_arm(0);
	if (allocates)
		require(result == 0 && err == expect);
	else
		require(result == a->n_used && err.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	dia_array *a = dia_creat();
	std::vector<int> model;
	for (std::size_t i = 0; i < size;) {
		std::uint8_t op = data[i++];
		int value = 0;
		std::memcpy(&value, data + i, std::min<std::size_t>(sizeof value, size - i));
		switch (op % 4) {
		case 0:
			require(dia_add(a, value) == static_cast<int>(model.size()) + 1);
			model.push_back(value);
			i += sizeof value;
			break;
		case 1:
			failing_append(a, value);
			if (a->n_used > static_cast<std::int32_t>(model.size()))
				model.push_back(value);
			i += sizeof value;
			break;
		case 2:
			require(capture(stdout, [&] { dia_print(a); }) == model_text(model));
			break;
		default:
			dia_free(a);
			a = dia_creat();
			model.clear();
		}
		check(a, model);
	}
	dia_free(a);
	return 0;
}
