% Makes slae_reference.txt: small linear systems A x = b with Octave's A\b, each A written as a flat
% list packed by rows or by columns, for the list algebra tests.
% Run from this folder: octave --no-gui make_slae_reference.m
1;

function write_case(fid, A, b, packing)
  n = rows(A);
  x = A \ b;
  fprintf(fid, "case %d %s\n", n, packing);
  if strcmp(packing, "rows:")
    flat = reshape(A.', 1, []);
  else
    flat = reshape(A, 1, []);
  end
  fprintf(fid, "A"); fprintf(fid, " %.17g", flat); fprintf(fid, "\n");
  fprintf(fid, "b"); fprintf(fid, " %.17g", b); fprintf(fid, "\n");
  fprintf(fid, "x"); fprintf(fid, " %.17g", x); fprintf(fid, "\n");
end

fid = fopen("slae_reference.txt", "w");
write_case(fid, [4 -2 1; -2 4 -2; 1 -2 4], [11; -16; 17], "rows:");
write_case(fid, [4 -2 1; 3 6 -4; 2 1 8], [12; -25; 32], "columns:");
write_case(fid, [2 1 0 0; 1 3 1 0; 0 1 4 1; 0 0 1 5], [1; 2; 3; 4], "rows:");
write_case(fid, [1e-3 2; 3 4e3], [0.5; -7], "columns:");
write_case(fid, [0.3 -1.7 2.2 0.9 1.1; 1.4 0.2 -0.6 2.5 0.7; -0.8 1.9 0.4 -1.2 3.3; 2.1 0.5 1.6 0.3 -0.9; 0.6 -2.4 0.8 1.7 0.2], [1; -2; 0.5; 3; -1.5], "rows:");
fclose(fid);
