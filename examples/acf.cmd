/* Loads the example Henon series, computes its autocorrelation and Fourier spectrum and saves
   the series and both results as text tables (examples/henon.*.ascii).
   Run from the top of the source tree: kovcli macro examples/acf.cmd */
series = 'examples/henon.txt'
if LOADTS(series) <> 0 then do
  say 'Cannot load' series
  exit 1
end
say 'Loaded' series 'with' GETTSLENGTH() 'rows of' GETTSDIM() 'columns'
if CALCAUTOCORRELATION() <> 0 then do
  say 'The autocorrelation could not be computed'
  exit 2
end
say 'First local minimum of the autocorrelation at lag' GETACFMIN(1, 1)
say 'First lag below 1/e:' GETACFMIN(2, 1) '(value' GETACFMIN(2, 0)')'
say 'First zero crossing at lag' GETACFMIN(3, 1)
/* 1 series, 2 autocorrelation, 128 Fourier spectrum; format 1 = text tables */
if SAVETS(1 + 2 + 128, 1, 'examples/henon.ts.ascii') <> 0 then do
  say 'Saving failed'
  exit 3
end
say 'Saved the series, the autocorrelation and the spectrum as examples/henon.*.ascii'
return 0
