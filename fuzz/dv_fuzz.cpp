// SPDX-License-Identifier: MIT
// The string vector against a model: appends of strings and of null
// pointers, appends and creations whose allocation fails, destroy and create
// again. Walking list gives the model's strings; nUsed and nSlots agree.

#include "failalloc.hpp"
#include "wordgrow.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct model {
	std::vector<std::string> strings;
	std::int32_t used = 0;
	std::int32_t slots = 1;
};

void require(bool ok)
{
	if (!ok)
		std::abort();
}

void check(const dvVector *v, const model &m)
{
	std::size_t i = 0;
	for (char **p = v->list; *p != nullptr; p++, i++)
		require(i < m.strings.size() && m.strings[i] == *p);
	require(i == m.strings.size() && v->nUsed == m.used && v->nSlots == m.slots);
}

void grow(model &m)
{
	if (m.used >= m.slots)
		m.slots *= 2;
}

// A creation that fails at its first or second allocation, then one that works.
dvVector *create(bool fail_first, bool fail_second)
{
	if (fail_first || fail_second) {
		failalloc_arm(fail_first ? 1 : 2);
		require(dvInit() == nullptr);
		failalloc_arm(0);
	}
	return dvInit();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	dvVector *v = dvInit();
	model m;
	for (std::size_t i = 0; i < size;) {
		std::uint8_t op = data[i++];
		std::size_t len = std::min<std::size_t>(op >> 3, size - i);
		std::string s(reinterpret_cast<const char *>(data + i), len);
		s = s.c_str();
		switch (op % 5) {
		case 0:
			grow(m);
			require(dvAdd(v, strdup(s.c_str())) == ++m.used);
			m.strings.push_back(s);
			i += len;
			break;
		case 1:
			grow(m);
			require(dvAdd(v, nullptr) == ++m.used);
			break;
		case 2: {
			// Only an append that must grow allocates, and only it can fail.
			char *mine = strdup(s.c_str());
			bool grows = m.used >= m.slots;
			failalloc_arm(1);
			std::int32_t result = dvAdd(v, mine);
			failalloc_arm(0);
			if (grows) {
				require(result == -1);
				std::free(mine);
			} else {
				require(result == ++m.used);
				m.strings.push_back(s);
			}
			i += len;
			break;
		}
		case 3:
			dvDestroy(v);
			v = create(op & 8, op & 16);
			m = model{};
			break;
		default:
			dvDestroy(nullptr);
		}
		check(v, m);
	}
	dvDestroy(v);
	return 0;
}
