#pragma once
// Text projects: `brindle build` turns a project folder into game data, `brindle dump` the reverse.
