% Reference coefficients of three equiripple designs, made with GNU Octave's remez (package
% octave-signal). Band edges are given here as fractions of the Nyquist frequency; the test passes the
% same bands in Hz at fs = 1000. Run: octave --no-gui remez_fixture.m > remez_fixture.txt
pkg load signal
format long
designs = {
  % name, order (coefficients - 1), edges / Nyquist, desired at the edges, weights per band
  {'lowpass31', 30, [0 0.2 0.4 1], [1 1 0 0], [1 1]},
  {'lowpass24', 23, [0 0.3 0.5 1], [1 1 0 0], [1 3]},
  {'bandpass41', 40, [0 0.2 0.3 0.5 0.6 1], [0 0 1 1 0 0], [2 1 2]}
};
for i = 1:numel(designs)
  d = designs{i};
  h = remez(d{2}, d{3}, d{4}, d{5});
  printf('%s %d', d{1}, numel(h));
  printf(' %.17g', h);
  printf('\n');
end
