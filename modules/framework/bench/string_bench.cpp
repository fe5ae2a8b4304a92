// Benchmarks of string.h through guest entries.
