// Benchmarks of math.h through guest entries.
